// Common utilities and the text-list frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "core/frames.h"
#include "core/hash_slots.h"
#include "core/messages.h"
#include "core/settings.h"
#include "core/dbf.h"
#include "core/utils.h"
#include "core/bridge.h"
#include "support/test_support.h"

namespace {

// Characters (not bytes) of a UTF-8 text.
size_t utf8_length(const std::string &text)
{
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}


// Runs a writer on a temporary stream and returns what it wrote.
template <class F> std::string written(F writer)
{
    FILE *f = tmpfile();
    writer(f);
    fflush(f);
    std::string out;
    rewind(f);
    int c;
    while ((c = getc(f)) != EOF)
        out += static_cast<char>(c);
    fclose(f);
    return out;
}
}

TEST(Utils, HashName)
{
    EXPECT_EQ(hash_name(nullptr), 0u);
    EXPECT_EQ(hash_name(""), 0u);
    EXPECT_EQ(hash_name("A"), static_cast<unsigned>('A'));
    // The ELF hash, computed by hand: h("ab") = ('a' << 4) + 'b'.
    EXPECT_EQ(hash_name("ab"), (('a' << 4) + 'b') % 1021u);
    // Long names fold the high nibble back in and stay in range; bytes above
    // 127 count as unsigned.
    std::string long_name(300, 'z');
    long_name += "\xff\xfe";
    EXPECT_LT(hash_name(long_name.c_str()), 1021u);
    uint32_t h = 0;
    for (unsigned char c : long_name) {
        h = (h << 4) + c;
        uint32_t g = h & 0xF0000000u;
        if (g)
            h ^= g >> 24;
        h &= ~g;
    }
    EXPECT_EQ(hash_name(long_name.c_str()), h % 1021u);
}

// Every item is found again through collisions (equal tags, equal low bits)
// and across the slots' growth; an item never entered is not.
TEST(Utils, HashSlotsFindEveryItemEntered)
{
    std::vector<uint64_t> hashes;
    HashSlots slots(4);
    for (uint64_t i = 0; i < 200; i++) {
        // Four items share each hash but for the tag's lowest bits; many share
        // the low bits that pick a slot.
        uint64_t hash = ((i % 4) << 32) | (i / 4 % 8);
        hashes.push_back(hash);
        uint32_t place = slots.add(hash, [&](uint32_t at) { return hashes[at - 1]; });
        EXPECT_EQ(place, i + 1);
    }
    for (uint32_t place = 1; place <= hashes.size(); place++)
        EXPECT_EQ(slots.find(hashes[place - 1], [&](uint32_t at) { return at == place; }), place);
    EXPECT_EQ(slots.find(hashes[0], [](uint32_t) { return false; }), 0u);
    slots.clear();
    EXPECT_EQ(slots.find(hashes[0], [](uint32_t) { return true; }), 0u);
}

TEST(Utils, TimeKey)
{
    uint32_t k1999 = make_time_key(0, 0, 0, 0, 1999);
    uint32_t k2000 = make_time_key(0, 0, 0, 0, 2000);
    EXPECT_EQ(k1999, 0x7C6BEB00u + 365u * 1999u * 86400u);
    // The 2000 key carries the leap term of (2000 - 72) >> 2 = 482 days.
    EXPECT_EQ(k2000 - k1999, 365u * 86400u + 482u * 86400u);
    EXPECT_EQ(make_time_key(5, 4, 3, 2, 2001) - make_time_key(0, 0, 0, 2, 2001), 5u + 240u + 10800u);

    ScratchDir dir;
    write_file("f.txt", "x");
    EXPECT_EQ(stat_file_time("missing.txt"), 0u);
    EXPECT_EQ(stat_file_size("missing.txt"), 0u);
    EXPECT_EQ(stat_file_size("f.txt"), 1u);
    FILE *open = fopen("f.txt", "rb");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open_file_size(open), 1u);
    fclose(open);
    EXPECT_EQ(open_file_size(nullptr), 0u);
    struct stat st;
    ASSERT_EQ(stat("f.txt", &st), 0);
    struct tm g;
    time_t t = st.st_mtime;
    gmtime_r(&t, &g);
    EXPECT_EQ(stat_file_time("f.txt"),
              make_time_key(g.tm_sec, g.tm_min, g.tm_hour, g.tm_yday, 1900 + g.tm_year));
}

TEST(Utils, StreamLengthKeepsPosition)
{
    FILE *f = tmpfile();
    fputs("hello world", f);
    fseek(f, 3, SEEK_SET);
    EXPECT_EQ(stream_length(f), 11u);
    EXPECT_EQ(ftell(f), 3);
    fclose(f);
    EXPECT_EQ(stream_length(nullptr), 0u);
}

TEST(Utils, ProbeFileRemovesOnlyWhenAsked)
{
    ScratchDir dir;
    write_file("keep.txt", "k");
    probe_file("keep.txt", false);
    EXPECT_EQ(read_file("keep.txt"), "k");
    probe_file("keep.txt", true);
    EXPECT_FALSE(std::filesystem::exists("keep.txt"));
    probe_file("never-there.txt", false);
    probe_file(nullptr, true);
}

TEST(Utils, PathSplit)
{
    struct Case {
        const char *path, *drive, *dir, *name, *ext, *after;
    } cases[] = {
        {"C:\\src\\sub\\main.c", "C:", "/src/sub/", "main", ".c", "C:/src/sub/main.c"},
        {"\\\\server/share\\x.h", "", "\\\\server\\share\\", "x", ".h", "\\\\server\\share\\x.h"},
        {"dir.d/name", "", "dir.d/", "name", "", "dir.d/name"},
        {".profile", "", "", "", ".profile", ".profile"},
        {"a.b.c", "", "", "a.b", ".c", "a.b.c"},
        {"", "", "", "", "", ""},
    };
    for (const Case &c : cases) {
        char path[600], drive[256], dir[256], name[256], ext[256];
        strcpy(path, c.path);
        path_split(path, drive, dir, name, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
        EXPECT_STREQ(path, c.after) << c.path;
    }
    // Parts longer than 255 characters are cut; null outputs are skipped.
    std::string longpath = std::string(300, 'd') + "/" + std::string(300, 'n') + ".x";
    std::vector<char> buf(longpath.begin(), longpath.end());
    buf.push_back('\0');
    char dir[256], name[256];
    path_split(buf.data(), nullptr, dir, name, nullptr);
    EXPECT_EQ(strlen(dir), 255u);
    EXPECT_EQ(strlen(name), 255u);
    path_split(nullptr, nullptr, nullptr, nullptr, nullptr);
}

TEST(Utils, Trims)
{
    char a[] = "  two   words  \tx ";
    EXPECT_STREQ(str_trim_collapse(a), "two words \tx");
    char b[] = "   left  ";
    EXPECT_STREQ(str_trim_left(b), "left  ");
    char c[] = "  right   ";
    EXPECT_STREQ(str_trim_right(c), "  right");
    char d[] = " a b\tc ";
    EXPECT_STREQ(str_strip_blanks(d), "ab\tc");
    char e[] = "     ";
    EXPECT_STREQ(str_trim_collapse(e), "");
    EXPECT_EQ(str_trim_collapse(static_cast<char *>(nullptr)), nullptr);
    EXPECT_EQ(str_trim_left(nullptr), nullptr);
    // The string form agrees with the in-place one on the same texts.
    // Texts already in shape, and those with one blank too many at the
    // start, inside or at the end.
    // A declaration gathered token by token ends with the blank after its
    // last word.
    for (const char *text : {"  x   y ", "  two   words  \tx ", "     ", "", "a", " a  b  c", "a b", "a  b", " a", "a ",
                             "x y  z", "int *f", "static int f ", "a  ", "a b  ", " ", "a\t "}) {
        std::string s = text;
        std::vector<char> buffer(text, text + std::strlen(text) + 1);
        str_trim_collapse(s);
        EXPECT_EQ(s, str_trim_collapse(buffer.data())) << '"' << text << '"';
    }
}

static uint64_t fake_clock_ms = 0;
static uint64_t fake_clock()
{
    return fake_clock_ms;
}

TEST(Utils, ElapsedAndRunTimeLines)
{
    elapsed_clock_hook = fake_clock;
    fake_clock_ms = 10999;   // 10 s 999 ms
    time_analysis = 77;
    time_misc = TIME_NOT_STARTED;
    EXPECT_EQ(elapsed_ms(), 0u);
    EXPECT_EQ(time_analysis, 0u);   // the first call clears the totals
    EXPECT_EQ(time_misc, 0u);
    fake_clock_ms = 12001;          // across a second, the millisecond part going down
    EXPECT_EQ(elapsed_ms(), 1002u);
    EXPECT_EQ(elapsed_ms(), 0u);
    elapsed_clock_hook = nullptr;

    Capture cap;
    std::string in_file = written([](FILE *f) { print_run_time(f, "analysis", 61234); });
    EXPECT_EQ(cap.text, "\ntime for analysis            \t  1:01.234");
    EXPECT_EQ(in_file, cap.text);
    EXPECT_EQ(msg_tabbed_output, 0);
}

TEST(Utils, TimeZoneIsKeptAndNeverChanged)
{
    const char *old = getenv("TZ");
    std::string old_value = old ? old : "";
    setenv("TZ", "Europe/Berlin", 1);
    tz_force_gmt(true);
    ASSERT_NE(saved_tz, nullptr);
    EXPECT_STREQ(saved_tz, "Europe/Berlin");
    EXPECT_STREQ(getenv("TZ"), "Europe/Berlin");   // the process keeps its zone
    tz_restore();
    EXPECT_STREQ(getenv("TZ"), "Europe/Berlin");
    tz_free_saved();
    EXPECT_EQ(saved_tz, nullptr);
    unsetenv("TZ");
    tz_force_gmt(true);
    EXPECT_EQ(saved_tz, nullptr);
    tz_restore();
    if (old)
        setenv("TZ", old_value.c_str(), 1);
}

TEST(Frames, BoxesAreEightyCharactersWide)
{
    frames_set_default();
    std::string title = written([](FILE *f) {
        list_write_boxed_title(f, "COMMAND LINE (option -cmdline)", -1, 1, 2);
    });
    std::vector<std::string> lines = split_lines(title);
    ASSERT_EQ(lines.size(), 6u);   // "", top, text, bottom, "", ""
    EXPECT_EQ(lines[0], "");
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(utf8_length(lines[i]), 80u) << i;
    EXPECT_EQ(lines[1].substr(0, 3), "╔");
    EXPECT_EQ(lines[3].substr(0, 3), "╚");
    std::string text = "COMMAND LINE (option -cmdline)";
    // Centred: (78 - 30) / 2 + 1 = 25; the vertical bar is 3 bytes.
    EXPECT_EQ(lines[2].find(text), 3u + 24u);
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "");

    struct Case {
        std::string text;
        int column;
        size_t start;   // column of the first character
    } cases[] = {
        {std::string(76, 'x'), -1, 2},
        {std::string(78, 'x'), -1, 1},
        {std::string(90, 'x'), -1, 1},
        {"abc", 0, 2},
        {"abc", -5, 1},
        {"abc", 9, 9},
    };
    for (const Case &c : cases) {
        std::string out = written([&](FILE *f) { list_write_framed_text(f, c.text.c_str(), c.column, false); });
        ASSERT_EQ(utf8_length(out), 80u) << c.text.size() << " at " << c.column;
        std::string inner = out.substr(3, out.size() - 6);   // without the two bars
        EXPECT_EQ(inner.find_first_not_of(' '), c.start - 1) << c.text.size() << " at " << c.column;
    }
    // A long text at column 9 is cut at column 78.
    std::string cut = written([](FILE *f) { list_write_framed_text(f, std::string(100, 'y').c_str(), 9, true); });
    EXPECT_EQ(std::count(cut.begin(), cut.end(), 'y'), 70);
    // Two lines give two frame lines.
    std::string two = written([](FILE *f) { list_write_framed_text(f, "one\ntwo", 3, true); });
    std::vector<std::string> tl = split_lines(two);
    ASSERT_EQ(tl.size(), 3u);
    EXPECT_EQ(utf8_length(tl[0]), 80u);
    EXPECT_EQ(utf8_length(tl[1]), 80u);
    EXPECT_NE(tl[1].find("two"), std::string::npos);
    EXPECT_EQ(tl[2], "");
}

TEST(Frames, AsciiSetAndBannerAndNotice)
{
    ScratchDir dir;
    frames_set_ascii();
    list_stream = fopen("list.txt", "w");
    ASSERT_NE(list_stream, nullptr);
    list_write_banner(list_stream);
    list_write_notice();
    fclose(list_stream);
    list_stream = nullptr;
    frames_set_default();
    std::string out = read_file("list.txt");
    for (unsigned char c : out)
        EXPECT_LT(c, 128) << "non-ASCII character in an ASCII frame";
    std::vector<std::string> lines = split_lines(out);
    // Banner box: 3 lines and one empty; notice: border, 4 lines, date, border.
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[0], "+" + std::string(78, '-') + "+");
    EXPECT_NE(lines[1].find(banner_text), std::string::npos);
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], lines[0]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(lines[5 + i].find(notice_lines[i]), 9u) << i;
    EXPECT_EQ(lines[9].find("File creation date: "), 9u);
    for (size_t i = 0; i <= 10; ++i) {
        if (!lines[i].empty()) {
            EXPECT_EQ(lines[i].size(), 80u) << i;
        }
    }
    EXPECT_LE(strlen(banner_text), 78u);
}

