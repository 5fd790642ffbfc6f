/*
 * Loads the lines around a target line and prepares the texts and command words that go with the
 * source view. LoadSource computes a window, then lets the coloured or the plain scan feed a
 * Collector, which counts lines and keeps those inside the window. Both scans use the same
 * character reader, so texts and line numbers agree. The remaining functions work on their
 * arguments alone, apart from the list of recent positions, which keeps its entries between calls.
 */
#include "shell/source/source_window.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "shell/source/colour_scan.h"

SourceWindow::SourceWindow(unsigned target_line, unsigned before_lines, unsigned after_lines,
                           unsigned requested_size)
    : target(target_line), before(before_lines), after(after_lines)
{
    // The default request of 0 becomes 500, which gives a context of 100.
    size = std::clamp(requested_size, 500u, 2000u);
    context = size / 5;
    long d = static_cast<long>(target) - static_cast<long>(context);
    long f = std::max(d, 1L) - static_cast<long>(before);
    first = static_cast<unsigned>(std::max(f, 1L));
    last = static_cast<unsigned>(std::max(static_cast<long>(size) + d + static_cast<long>(after), 1L));
    digits = 1;
    for (unsigned v = last; v >= 10; v /= 10)
        ++digits;
}

int SourceWindow::ScrollLine() const
{
    // With before 0, target 250 gives 100 - 5 = 95, target 30 gives 25, and target 3 is held at 0.
    return std::max(static_cast<int>(std::min(target, context) + before) - 5, 0);
}

namespace {

// Collects the lines of the window from the pieces of a scan.
class Collector : public ColourSink {
public:
    // Only references are kept, so the load, its window and both functions must outlive the
    // collector.
    Collector(const SourceWindow &w, SourceLoad &load, const std::function<bool()> &alive,
              const std::function<void()> &poll)
        : w_(w), load_(load), alive_(alive), poll_(poll)
    {
    }
    unsigned current = 1;
    bool stopped = false;

    void Text(const char *text, size_t length, int colour) override
    {
        // Lines outside the window are counted but not stored. The upper test matters because one
        // token can run past the window before Feeding is asked again.
        if (current < w_.first || current >= w_.last)
            return;
        ShownLine &l = Line();
        if (colour != COLOUR_DEFAULT) {
            // A piece that directly follows one of the same colour extends its span: two adjacent
            // three-character strings give one span of length 6.
            if (!l.spans.empty() && l.spans.back().colour_class == colour &&
                l.spans.back().start + l.spans.back().length == l.text.size())
                l.spans.back().length += length;
            else
                l.spans.push_back({l.text.size(), length, colour});
        }
        l.text.append(text, length);
    }
    void Newline() override
    {
        if (current >= w_.first && current < w_.last)
            Line();
        ++current;
    }
    bool Feeding() override
    {
        // A full window is a normal end and leaves stopped false; only a view that went away sets
        // it.
        if (current >= w_.last)
            return false;
        if (alive_ && !alive_()) {
            stopped = true;
            return false;
        }
        return true;
    }
    void Poll() override
    {
        // The callback runs on every 4096th call, which keeps its cost low.
        if (poll_ && ++polls_ % 4096 == 0)
            poll_();
    }

private:
    ShownLine &Line()
    {
        // Entries are made on first use, and current only grows, so the lines stay in ascending
        // order.
        if (load_.lines.empty() || load_.lines.back().number != current) {
            load_.lines.emplace_back();
            load_.lines.back().number = current;
        }
        return load_.lines.back();
    }
    const SourceWindow &w_;
    SourceLoad &load_;
    const std::function<bool()> &alive_;
    const std::function<void()> &poll_;
    unsigned long polls_ = 0;
};

// The plain load: the same characters as the coloured one, no tokens.
bool plain_scan(FILE *stream, Collector &sink)
{
    SourceCharReader in(stream);
    std::string piece;
    while (sink.Feeding()) {
        int c = in.Get();
        if (c == SourceCharReader::END)
            break;
        if (c != '\n') {
            piece += static_cast<char>(c);
            // A very long line is passed on in pieces of 4000, so that Poll also runs within it.
            if (piece.size() < 4000)
                continue;
            sink.Text(piece.data(), piece.size(), COLOUR_DEFAULT);
            piece.clear();
            sink.Poll();
            continue;
        }
        if (!piece.empty())
            sink.Text(piece.data(), piece.size(), COLOUR_DEFAULT);
        piece.clear();
        sink.Newline();
        sink.Poll();
    }
    // The last line may end without a newline.
    if (!piece.empty())
        sink.Text(piece.data(), piece.size(), COLOUR_DEFAULT);
    return true;
}

} // namespace

SourceLoad LoadSource(const std::string &path, unsigned target, unsigned before, unsigned after, bool colour,
                      const std::function<bool()> &alive, const std::function<void()> &poll)
{
    // Two passes at most. Each starts with a fresh SourceLoad and reopens the file, so nothing of
    // the first pass remains.
    for (int pass = 0;; ++pass) {
        SourceLoad load;
        load.window = SourceWindow(target, before, after);
        // Binary mode leaves CR and ^Z to the character reader.
        std::unique_ptr<FILE, int (*)(FILE *)> stream(path.empty() ? nullptr : std::fopen(path.c_str(), "rb"),
                                                      std::fclose);
        if (!stream) {
            load.error = "Error: Cannot open file '" + path + "'\n";
            return load;
        }
        load.opened = true;
        Collector sink(load.window, load, alive, poll);
        bool whole = colour ? ColourScan(stream.get(), sink) : plain_scan(stream.get(), sink);
        load.complete = whole && !sink.stopped;
        // A newline at the very end counts one line more: "a", newline, "b", newline gives 3.
        if (sink.current < load.window.last)
            load.end_of_file_line = sink.current;
        if (!load.complete || target == SOURCE_END_TARGET || pass == 1 || load.end_of_file_line == 0 ||
            target <= load.end_of_file_line)
            return load;
        target = load.end_of_file_line;   // the file ended before the target
    }
}

std::string NumberedLine(const ShownLine &line, int digits)
{
    char number[32];
    std::snprintf(number, sizeof number, "%*u  ", digits, line.number);
    return number + line.text;
}

void RecentPositions::Add(const std::string &path, unsigned line)
{
    if (line == SOURCE_END_TARGET)
        return;
    entries_.insert(entries_.begin(), {path, line});
    if (entries_.size() > MAX)
        entries_.pop_back();
}

std::string RecentPositions::Label(size_t i) const
{
    // The index must be below Count(), as it is not checked.
    const std::string &path = entries_[i].first;
    size_t slash = path.find_last_of('/');
    return (slash == std::string::npos ? path : path.substr(slash + 1)) + ", " +
           std::to_string(entries_[i].second);
}

std::vector<std::string> ExternalCommand(const std::vector<std::string> &template_words, const std::string &path,
                                         unsigned line)
{
    if (line == 0)
        line = 1;
    std::vector<std::string> out;
    bool path_done = false, line_done = false;
    for (const std::string &w : template_words) {
        std::string word;
        for (size_t i = 0; i < w.size(); ++i) {
            // Only the template is searched, so a "%d" within the path stays untouched. Later
            // repeats of a placeholder are copied as they stand.
            if (w[i] == '%' && i + 1 < w.size()) {
                if (w[i + 1] == 's' && !path_done) {
                    word += path;
                    path_done = true;
                    ++i;
                    continue;
                }
                if (w[i + 1] == 'd' && !line_done) {
                    word += std::to_string(line);
                    line_done = true;
                    ++i;
                    continue;
                }
            }
            word += w[i];
        }
        out.push_back(word);
    }
    if (!path_done && !line_done)
        out.push_back(path);
    return out;
}

HelpEntry HelpEntryOf(const std::string &entry)
{
    HelpEntry e;
    size_t semi = entry.find(';');
    // Only the first ";" divides, so ";/doc/a;b" gives the file "/doc/a;b" with label "a;b".
    if (semi != std::string::npos && semi > 0) {
        e.label = entry.substr(0, semi);
        e.file = entry.substr(semi + 1);
        return e;
    }
    e.file = semi == std::string::npos ? entry : entry.substr(semi + 1);
    size_t slash = e.file.find_last_of('/');
    e.label = slash == std::string::npos ? e.file : e.file.substr(slash + 1);
    return e;
}

std::vector<std::string> HelpCommand(const std::vector<std::string> &template_words, const std::string &file,
                                     const std::string &word)
{
    std::vector<std::string> out;
    bool file_done = false;
    for (const std::string &w : template_words) {
        std::string text;
        for (size_t i = 0; i < w.size(); ++i) {
            // Unlike in ExternalCommand, every occurrence is replaced.
            if (w[i] == '%' && i + 1 < w.size() && (w[i + 1] == 's' || w[i + 1] == 'k')) {
                if (w[i + 1] == 's') {
                    text += file;
                    file_done = true;
                } else {
                    text += word;
                }
                ++i;
                continue;
            }
            text += w[i];
        }
        out.push_back(text);
    }
    if (!file_done)
        out.push_back(file);
    return out;
}

std::string CallDialogResult(const std::string &entry)
{
    // "12 foo bar" gives "foo bar".
    size_t blank = entry.find(' ');
    return blank == std::string::npos ? entry : entry.substr(blank + 1);
}

// On a screen 1000 wide, a dialog of 200 clicked at 900 is placed at 800.
void CallDialogPosition(int click_x, int click_y, int width, int height, int screen_width, int screen_height,
                        int *x, int *y)
{
    *x = click_x + width >= screen_width ? screen_width - width : click_x;
    *y = click_y + height >= screen_height ? screen_height - height : click_y;
}

// With advances 8, 8, 8, x = 10 gives 2, and x = 8, on the shared edge, gives 1. A negative x or
// an empty list gives -1.
int CharIndexAtX(const std::vector<int> &advances, int x)
{
    int previous = 0;
    for (size_t k = 1; k < advances.size(); ++k) {
        int width = previous + advances[k - 1];
        if (previous <= x && width >= x)
            return static_cast<int>(k);
        previous = width;
    }
    return -1;
}
