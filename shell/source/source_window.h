// The source view without a window: which lines a load shows around its
// target, the load itself (plain or coloured, the same characters and line
// numbers either way), the recent positions, the external viewer's command
// words, the help entries, the call dialog's answer and position, and the
// character under an x position.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr unsigned SOURCE_END_TARGET = 99999999;   // the end of the file

// The window of a load: size 500 (requests are clamped to 500 .. 2000),
// context a fifth of it.
struct SourceWindow {
    SourceWindow(unsigned target, unsigned before, unsigned after, unsigned requested_size = 0);
    unsigned target, before, after, size, context;
    unsigned first, last;   // first line shown; the line after the last
    int digits;             // decimal digits of last
    // The pane line scrolled to the top once the target is loaded.
    int ScrollLine() const;
};

struct ColourSpan {
    size_t start, length;
    int colour_class;
};

struct ShownLine {
    unsigned number = 0;
    std::string text;               // the file's line, without the number
    std::vector<ColourSpan> spans;  // coloured parts of text (default colour elsewhere)
};

struct SourceLoad {
    bool opened = false;
    std::string error;                // "Error: Cannot open file '...'\n"
    SourceWindow window{1, 0, 0};
    std::vector<ShownLine> lines;
    unsigned end_of_file_line = 0;    // 0 when the window ended before the file
    bool complete = true;             // false when stopped (view closed) or overflowed
};

// Loads the window around target. alive() is asked between pieces (false
// stops the load: the view went away); poll() runs now and then so that
// events go on during a long load. A target beyond the file's end loads
// again around its last line.
SourceLoad LoadSource(const std::string &path, unsigned target, unsigned before, unsigned after, bool colour,
                      const std::function<bool()> &alive = nullptr,
                      const std::function<void()> &poll = nullptr);

// The pane's text of a shown line: the number in a field of digits, two
// blanks, then the line.
std::string NumberedLine(const ShownLine &line, int digits);

// The five most recent positions, newest first; the same position may
// stand twice. The end target is not recorded.
class RecentPositions {
public:
    static constexpr size_t MAX = 5;
    void Add(const std::string &path, unsigned line);
    void Clear() { entries_.clear(); }
    size_t Count() const { return entries_.size(); }
    const std::pair<std::string, unsigned> &Entry(size_t i) const { return entries_[i]; }
    // "name, line": the path's part after its last "/".
    std::string Label(size_t i) const;

private:
    std::vector<std::pair<std::string, unsigned>> entries_;
};

// The external viewer's argument vector from the template's words: the
// first "%s" and "%d" are replaced where they stand (line 0 becomes 1);
// a template with neither gets the path as a word of its own. The path is
// never split or interpreted.
std::vector<std::string> ExternalCommand(const std::vector<std::string> &template_words,
                                         const std::string &path, unsigned line);

// A help entry: the menu label and the file. "desc;file" gives "desc" and
// "file"; an entry whose first ";" is its first character, or without one,
// is a file labelled by its part after the last "/".
struct HelpEntry {
    std::string label, file;
};
HelpEntry HelpEntryOf(const std::string &entry);
// The help viewer's words from $VORHELP's words: "%s" the file, "%k" the
// word under the mouse; without "%s" the file is appended as a word.
std::vector<std::string> HelpCommand(const std::vector<std::string> &template_words, const std::string &file,
                                     const std::string &word);

// The call dialog's answer for a chosen entry: the part after its first
// blank, the whole entry when it has none.
std::string CallDialogResult(const std::string &entry);
// The call dialog's position: the click point, moved left or up so that the
// dialog stays on the screen.
void CallDialogPosition(int click_x, int click_y, int width, int height, int screen_width, int screen_height,
                        int *x, int *y);

// The character under a text x position, from the advances of the line's
// characters in one pass: the index k (1 .. n-1) of the first character
// whose right edge reaches x while the one before does not; -1 when none.
int CharIndexAtX(const std::vector<int> &advances, int x);
