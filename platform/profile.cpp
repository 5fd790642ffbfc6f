/*
 * Reads and edits settings files made of [section] headers and key=value lines. Reads use the
 * pending image of a path when there is one, else a cached parse of the file on disk. Writes and
 * deletions change only the pending image, which later reads see at once, until ProfileFlush puts
 * it on disk or ProfileDiscard drops it. Images are found by the path text as given, so callers
 * should spell a path the same way each time. The shared state is static and has no lock, so calls
 * must not overlap between threads.
 */
#include "platform/profile.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One line of the file as it was read or written. kind tells what the
// parser saw; name and value are kept trimmed for sections and keys.
struct Line {
    // OTHER covers blank lines, comments and lines that could not be parsed. Their text is kept so
    // that a flush writes them back.
    enum Kind { OTHER, SECTION, KEY } kind = OTHER;
    std::string text;    // the whole line as it stands in the file
    std::string name;    // section or key name
    std::string value;   // key value
};

struct Image {
    std::vector<Line> lines;
};

// Images changed by writes and not yet on disk, by path.
std::map<std::string, Image> &pending()
{
    static std::map<std::string, Image> images;
    return images;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string trim(const std::string &s)
{
    size_t b = 0, e = s.size();
    while (b < e && is_blank(s[b]))
        ++b;
    while (e > b && is_blank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// Ignores case for ASCII letters only, so "Main" equals "MAIN"; all other bytes must be identical.
bool same_name(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x += 'a' - 'A';
        if (y >= 'A' && y <= 'Z')
            y += 'a' - 'A';
        if (x != y)
            return false;
    }
    return true;
}

// Splits at the first "=" and keeps the rest, semicolons included: " Key = a=b ;c" gives name
// "Key" and value "a=b ;c". Text after a section's "]" is ignored. A line starting with "=" or a
// "[" without "]" stays OTHER.
Line parse_line(const std::string &text)
{
    Line line;
    line.text = text;
    std::string t = trim(text);
    if (t.empty() || t[0] == ';')
        return line;
    if (t[0] == '[') {
        size_t close = t.find(']');
        if (close != std::string::npos) {
            line.kind = Line::SECTION;
            line.name = trim(t.substr(1, close - 1));
        }
        return line;
    }
    size_t eq = t.find('=');
    if (eq == std::string::npos || eq == 0)
        return line;
    line.kind = Line::KEY;
    line.name = trim(t.substr(0, eq));
    line.value = trim(t.substr(eq + 1));
    return line;
}

// Reads the file into lines; "\r\n", "\r" and "\n" end a line. A file that
// cannot be read (missing, a directory, no permission) gives no lines.
Image load(const std::string &path)
{
    Image image;
    if (path.empty())
        return image;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return image;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return image;
    }
    std::string data;
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    size_t start = 0;
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\n' || data[i] == '\r') {
            image.lines.push_back(parse_line(data.substr(start, i - start)));
            // Skips the second half of "\r\n", which would otherwise add an empty line after every
            // line.
            if (data[i] == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    // Takes a last line that has no line end. A file ending in a line end gets no extra empty
    // line.
    if (start < data.size())
        image.lines.push_back(parse_line(data.substr(start)));
    return image;
}

// The last file read from disk, kept while the file on disk is unchanged
// (same inode, size and modification time), so that a pass over many keys
// does not parse the file again for each.
struct ReadCache {
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    // A size of -1 matches no real file, so an empty cache is never taken for a hit.
    off_t size = -1;
    struct timespec mtime = {0, 0};
    Image image;
};

ReadCache &read_cache()
{
    static ReadCache cache;
    return cache;
}

// The image a read sees: the pending one, else the file as it is now.
const Image &current(const std::string &path)
{
    auto it = pending().find(path);
    if (it != pending().end())
        return it->second;
    ReadCache &c = read_cache();
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        c = ReadCache();
        return c.image;   // no file: no keys
    }
    if (c.path == path && c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size &&
        c.mtime.tv_sec == st.st_mtim.tv_sec && c.mtime.tv_nsec == st.st_mtim.tv_nsec)
        return c.image;
    // The stamps come from the stat made before the file is read. If the file changes in between,
    // they differ from the next stat and it is parsed again.
    c.path = path;
    c.dev = st.st_dev;
    c.ino = st.st_ino;
    c.size = st.st_size;
    c.mtime = st.st_mtim;
    c.image = load(path);
    return c.image;
}

// The first change copies the file's lines into a pending image. From then on reads and the flush
// use that copy, whatever happens to the file on disk. The reference holds until the image is
// erased by a flush or discard.
Image &writable(const std::string &path)
{
    auto it = pending().find(path);
    if (it == pending().end())
        it = pending().emplace(path, load(path)).first;
    return it->second;
}

// Index of the first key line of that name inside any section of that name,
// or -1. *section_end receives the index after the last key line of the
// first section of that name (-1 when there is none).
long find_key(const Image &image, const std::string &section, const std::string &key,
              long *section_end = nullptr)
{
    long first_end = -1;
    bool inside = false, first_seen = false, in_first = false;
    // Sections of the same name are searched as one, but new keys belong to the first. For the
    // lines [A], x=1, blank, [B], [a], y=2, looking for y in A finds index 5; looking for z gives
    // -1 with section_end 2, just after x=1 and before the blank line.
    for (size_t i = 0; i < image.lines.size(); ++i) {
        const Line &l = image.lines[i];
        if (l.kind == Line::SECTION) {
            inside = same_name(l.name, section);
            in_first = inside && !first_seen;
            if (in_first) {
                first_seen = true;
                first_end = static_cast<long>(i) + 1;
            }
            continue;
        }
        if (!inside)
            continue;
        if (l.kind == Line::KEY) {
            if (in_first)
                first_end = static_cast<long>(i) + 1;
            if (same_name(l.name, key)) {
                if (section_end)
                    *section_end = first_end;
                return static_cast<long>(i);
            }
        }
    }
    if (section_end)
        *section_end = first_end;
    return -1;
}

// A line break inside a value would start a new line in the file and be parsed as something else,
// so "a\nb" becomes "a b".
std::string one_line(const std::string &value)
{
    std::string v = value;
    for (char &c : v)
        if (c == '\n' || c == '\r')
            c = ' ';
    return v;
}

// A write may accept only part of the data, so it goes on from where the last one stopped.
bool write_all(int fd, const std::string &data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// The default stands in only for a missing key; "key=" gives the empty string.
std::string ProfileReadString(const std::string &path, const std::string &section,
                              const std::string &key, const std::string &default_value)
{
    const Image &image = current(path);
    long at = find_key(image, section, key);
    return at < 0 ? default_value : image.lines[static_cast<size_t>(at)].value;
}

// Reads an optional sign and the leading digits: "12ab" gives 12, and a key holding "abc" or
// nothing gives 0, not the default.
int ProfileReadInt(const std::string &path, const std::string &section,
                   const std::string &key, int default_value)
{
    const Image &image = current(path);
    long at = find_key(image, section, key);
    if (at < 0)
        return default_value;
    const std::string &v = image.lines[static_cast<size_t>(at)].value;
    size_t i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+'))
        negative = v[i++] == '-';
    long long n = 0;
    for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) {
        n = n * 10 + (v[i] - '0');
        // Capping at INT_MAX + 1 after every digit keeps n * 10 within range and still lets a
        // negative number reach INT_MIN: "99999999999" gives 2147483647, "-99999999999" gives
        // -2147483648.
        if (n > static_cast<long long>(INT_MAX) + 1)
            n = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative)
        n = -n;
    if (n > INT_MAX)
        n = INT_MAX;
    return static_cast<int>(n);
}

void ProfileWriteString(const std::string &path, const std::string &section,
                        const std::string &key, const std::string &value)
{
    Image &image = writable(path);
    std::string v = one_line(value);
    Line line;
    line.kind = Line::KEY;
    line.name = key;
    // Trimmed as parse_line would do it, so a read gives the same value before and after the
    // flush.
    line.value = trim(v);
    line.text = key + "=" + v;
    long section_end = -1;
    long at = find_key(image, section, key, &section_end);
    if (at >= 0) {
        // An existing key keeps the spelling it has in the file; only the value is replaced.
        line.name = image.lines[static_cast<size_t>(at)].name;
        line.text = line.name + "=" + v;
        image.lines[static_cast<size_t>(at)] = line;
        return;
    }
    if (section_end < 0) {
        Line head;
        head.kind = Line::SECTION;
        head.name = section;
        head.text = "[" + section + "]";
        image.lines.push_back(head);
        image.lines.push_back(line);
        return;
    }
    image.lines.insert(image.lines.begin() + section_end, line);
}

// Removes every section of that name with all lines up to the next header, comments included.
// Lines before the first header stay. The image becomes pending even when nothing matched.
void ProfileDeleteSection(const std::string &path, const std::string &section)
{
    Image &image = writable(path);
    std::vector<Line> kept;
    bool dropping = false;
    for (auto &l : image.lines) {
        if (l.kind == Line::SECTION)
            dropping = same_name(l.name, section);
        if (!dropping)
            kept.push_back(std::move(l));
    }
    image.lines = std::move(kept);
}

// Returns true without touching the disk when nothing is pending. After a failure the pending
// image remains, so the flush can be tried again. Every line is written with "\n", whatever ended
// it before.
bool ProfileFlush(const std::string &path, std::string *error)
{
    auto it = pending().find(path);
    if (it == pending().end())
        return true;
    std::string data;
    for (const auto &l : it->second.lines) {
        data += l.text;
        data += '\n';
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (error)
            *error = S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file";
        return false;
    }
    int fd = path.empty() ? -1 : open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error)
            *error = std::strerror(path.empty() ? ENOENT : errno);
        return false;
    }
    bool ok = write_all(fd, data);
    // Saved before close can overwrite errno. An error from close counts only when the writing
    // succeeded, so the first cause is reported.
    int saved = errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        if (error)
            *error = std::strerror(saved);
        return false;
    }
    pending().erase(it);
    // The new content could have the same size and time stamp as the cached one, so the cache is
    // emptied rather than left to the comparison.
    read_cache() = ReadCache();
    return true;
}

void ProfileDiscard(const std::string &path)
{
    pending().erase(path);
}
