// The source view without a window: the colour table and its description
// lines, the colouring scan's tokens and colours, the load of a window of
// lines in both modes, and the rules of the link pane.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "shell/console/source_colours.h"
#include "shell/source/colour_scan.h"
#include "shell/source/source_window.h"

namespace {

// Recorder uses a colour number as the index into this array, so the order must follow the COLOUR_
// constants. COLOUR_DEFAULT needs no name here because Text handles it before the lookup.
const char *const class_names[] = {"comment", "keyword", "library", "pp", "string", "char", "number",
                                   "paren", "brace", "bracket", "sep", "delim", "bg"};

// Records the scan as "[class:text]" pieces, "|" for a newline; pieces in
// the default colour are shown bare.
struct Recorder : ColourSink {
    std::string out;
    // Counts the calls to Poll, which add nothing to out, so a test can check the polling apart
    // from the text.
    int polls = 0;
    void Text(const char *text, size_t length, int colour) override
    {
        std::string t(text, length);
        // A sink hears of line ends through Newline only. A piece with a newline inside would put
        // two lines into one, so every Text call checks for it.
        EXPECT_EQ(t.find('\n'), std::string::npos);
        if (colour == COLOUR_DEFAULT)
            out += t;
        else
            out += "[" + std::string(class_names[colour]) + ":" + t + "]";
    }
    void Newline() override { out += "|"; }
    void Poll() override { ++polls; }
};

// Runs the scan over a string in memory and returns what the Recorder wrote. The size is passed on
// its own, so NUL bytes in the source reach the scan. The cast is possible because the stream is
// opened for reading only.
std::string Scan(const std::string &source)
{
    FILE *f = fmemopen(const_cast<char *>(source.data()), source.size(), "rb");
    // fmemopen may refuse a length of zero, so an empty source is read from an empty temporary
    // file instead.
    if (source.empty())
        f = std::tmpfile();
    Recorder r;
    EXPECT_TRUE(ColourScan(f, r));
    std::fclose(f);
    return r.out;
}

// The stream is a temporary that closes at the end of its statement, so the content is on disk
// before the path is returned. Binary mode keeps CR LF as given. Calling again with the same name
// replaces the file.
std::string TempFile(const std::string &name, const std::string &content)
{
    std::string path = testing::TempDir() + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

} // namespace

TEST(ColourTable, DescriptionLines)
{
    // One table takes all the lines below, so the checks after the loop see the sum of the
    // accepted ones. The three checks here fix the defaults before any line is applied.
    ColourTable t;
    EXPECT_EQ(t.colours[COLOUR_COMMENT].value, "0x238E23");
    EXPECT_EQ(t.Colour(COLOUR_STRING), 0xFF0000u);
    EXPECT_EQ(t.Colour(COLOUR_DEFAULT), 0u);
    struct Case { const char *line, *message; };
    // Blanks around name and value and the line end are dropped, and blanks inside a value too:
    // "#12 34 5G" is reported as '#12345G'. Names must match in case, while hex digits and style
    // letters may be small. Empty lines and # lines give no message, just like accepted ones.
    for (const Case &c : std::initializer_list<Case>{
             {" color_keyword =  #FF0000 \r\n", ""},
             {"style_comment=bu", ""},
             {"# a comment", ""},
             {"   \t ", ""},
             {"color_string", "error option -font@... : missing '=' in 'color_string'\n"},
             {"color_number=#12345", "error option -font@... : color value '#12345'\n"},
             {"color_number=#12 34 5G", "error option -font@... : color value '#12345G'\n"},
             {"color_number=123456", "error option -font@... : color value '123456'\n"},
             {"style_string=BIX", "error option -font@... : style value 'BIX'\n"},
             {"style_string=BISUB", "error option -font@... : style value 'BISUB'\n"},
             {"colour_keyword=#000000", "error option -font@... : unknown font descriptor 'colour_keyword'\n"},
             {"Color_keyword=#000000", "error option -font@... : unknown font descriptor 'Color_keyword'\n"},
             {"color_braces=#a0b0c0", ""},
         })
        EXPECT_EQ(t.ApplyLine(c.line), c.message) << c.line;
    EXPECT_EQ(t.colours[COLOUR_KEYWORD].value, "0x0000FF");   // pure red, stored blue-green-red
    EXPECT_EQ(t.Colour(COLOUR_KEYWORD), 255u);
    EXPECT_EQ(t.styles[0].value, "BU");
    // The pairs of digits change places: #a0b0c0 becomes 0xC0B0A0.
    EXPECT_EQ(t.colours[COLOUR_BRACES].value, "0xC0B0A0");
    EXPECT_EQ(t.Colour(COLOUR_NUMBER), 0x002080u);   // wrong lines change nothing
    // Both style_string lines were refused, so the string style is still empty.
    EXPECT_EQ(t.styles[4].value, "");
}

// Each source goes through Scan and is compared as bracketed pieces. The byte check after the
// table gives its length, 8, because a NUL would otherwise end the string. Its literal is split
// before "c" and "d", since both are hex digits and would be read as part of the escape in front
// of them.
TEST(ColourScan, TokensAndColours)
{
    struct Case { const char *source, *want; };
    // Operators are taken at their longest, so "->*" and "::~" are one piece, but 1.5 comes out as
    // number, separator, number. A # is preprocessor-coloured only before a known directive:
    // "#foo" gives a plain delimiter. After #error the rest of the line is bare, so its quote and
    // apostrophe open no literal. A backslash at the line end carries a string or a // comment on,
    // with one piece on each line.
    for (const Case &c : std::initializer_list<Case>{
             {"a->*b", "a[delim:->*]b"},
             {"x = 1.5;", "x [delim:=] [number:1][sep:.][number:5][sep:;]"},
             {"#  include <stdio.h>\n", "[pp:#]  [pp:include] <stdio.h>|"},
             {"#include \"my file.h\"", "[pp:#][pp:include] [string:\"my file.h\"]"},
             {"__declspec _asm int foo", "[keyword:__declspec] [keyword:_asm] [keyword:int] foo"},
             {"a @ b", "a @ b"},
             {"s = \"a\\\"b\\\\\";", "s [delim:=] [string:\"a\\\"b\\\\\"][sep:;]"},
             {"c = '\\'';", "c [delim:=] [char:'\\'']"
                            "[sep:;]"},
             {"\"ab\\\ncd\" x", "[string:\"ab\\]|[string:cd\"] x"},          // lines kept apart
             {"lo\\\nng", "lo[delim:\\]|ng"},
             {"// one \\\ntwo\nthree", "[comment:// one \\]|[comment:two]|three"},
             {"/* a\n b */c", "[comment:/* a]|[comment: b */]c"},
             {"/* open", "[comment:/* open]"},
             {"#error it's \"odd\n", "[pp:#][pp:error] it's \"odd|"},
             {"# define X 1", "[pp:#] [pp:define] X [number:1]"},
             {"#foo", "[delim:#]foo"},
             {"a ## b", "a [delim:##] b"},
             {"\"unterminated\nx", "[string:\"unterminated]|x"},
             {"{[(x)]}", "[brace:{][bracket:[][paren:(]x[paren:)][bracket:]][brace:}]"},
             {"a::~b ::* c", "a[delim:::~]b [delim:::*] c"},
             {"p /= 2, q <<= 1", "p [delim:/=] [number:2][sep:,] q [delim:<<=] [number:1]"},
             {"...", "[sep:...]"},
             {"0x1Fu", "[number:0x1Fu]"},
             {"a\r\nb\rc\n", "a|b|c|"},                                          // CR LF and a lone CR
             {"caf\xC3\xA9 x", "caf\xC3\xA9 x"},                                  // UTF-8 letters
         })
        EXPECT_EQ(Scan(c.source), c.want) << c.source;
    // Bytes the reader turns into blanks: NUL, 0xFF and ^Z before the end;
    // a ^Z at the end ends the file.
    EXPECT_EQ(Scan(std::string("a\0b\xFF" "c\x1A" "d\x1A", 8)), "a b c d");
    EXPECT_EQ(Scan(""), "");
}

TEST(ColourScan, PollsAfterEveryTokenAndStopsWhenNotFed)
{
    // Feeding says yes three times and no from then on. The output then ends after "int" and "a".
    // ColourScan still returns true, so its result does not tell a stopped scan from a finished
    // one.
    struct Stopper : Recorder {
        int left = 3;
        bool Feeding() override { return left-- > 0; }
    } r;
    std::string src = "int a; int b;";
    FILE *f = fmemopen(src.data(), src.size(), "rb");
    EXPECT_TRUE(ColourScan(f, r));
    std::fclose(f);
    EXPECT_EQ(r.out, "[keyword:int] a");
    Recorder all;
    // The first stream was closed and partly read, so the same text is opened again for a full
    // scan. Blanks are not tokens: the source has six.
    f = fmemopen(src.data(), src.size(), "rb");
    ColourScan(f, all);
    std::fclose(f);
    EXPECT_EQ(all.polls, 7);   // before the first token and after each of int a ; int b ;
}

TEST(ColourScan, PushBackOverflowEndsTheScan)
{
    // Each unterminated literal at a line end pushes its newline back once;
    // the queue never grows beyond one entry in normal text.
    std::string many(100000, '"');
    FILE *f = fmemopen(many.data(), many.size(), "rb");
    Recorder r;
    EXPECT_TRUE(ColourScan(f, r));
    std::fclose(f);
}

TEST(SourceLoad, WindowAroundTheTarget)
{
    std::string text;
    for (int i = 1; i <= 1200; ++i)
        text += "line " + std::to_string(i) + "\n";
    std::string path = TempFile("lines1200.c", text);
    struct Case { unsigned target; unsigned first, last_shown; int digits, scroll; };
    // A window begins 100 lines before its target and runs to 399 after it: target 1000 starts at
    // 900. Target 1 has nothing before it and ends at 400. Target 5000 is past the end, and its
    // start, 1101, is 100 before 1201, the line number reported for the end of the file. Digits is
    // the width of the largest number, and a scroll of 95 leaves five lines above the target.
    for (const Case &c : std::initializer_list<Case>{
             {1, 1, 400, 3, 0},          // without the Top's extra lines
             {1000, 900, 1200, 4, 95},   // the window would end at 1399
             {5000, 1101, 1200, 4, 95},   // beyond the end: around the last line
             {SOURCE_END_TARGET, 0, 0, 0, 0},
         }) {
        for (bool colour : {false, true}) {
            SourceLoad l = LoadSource(path, c.target, 0, 0, colour);
            ASSERT_TRUE(l.opened);
            // The end target loads no lines and only reports where the file ends, one past the
            // last line. The continue is needed because front() and back() below must not be
            // called on an empty list.
            if (c.target == SOURCE_END_TARGET) {
                EXPECT_TRUE(l.lines.empty());
                EXPECT_EQ(l.end_of_file_line, 1201u);
                continue;
            }
            ASSERT_FALSE(l.lines.empty()) << c.target;
            EXPECT_EQ(l.lines.front().number, c.first) << c.target;
            EXPECT_EQ(l.lines.back().number, c.last_shown) << c.target;
            EXPECT_EQ(l.lines.back().text, "line " + std::to_string(c.last_shown));
            EXPECT_EQ(l.window.digits, c.digits);
            EXPECT_EQ(l.window.ScrollLine(), c.scroll);
        }
    }
    SourceLoad top = LoadSource(path, 1, 0, 100, false);   // Top: lines 1 to 500
    EXPECT_EQ(top.lines.size(), 500u);
    // The number is right-aligned in the given width and followed by two blanks, so 900 in four
    // places gets one blank in front.
    EXPECT_EQ(NumberedLine(LoadSource(path, 1000, 0, 0, false).lines[0], 4), " 900  line 900");
    // A file that cannot be opened gives opened false and a message holding the path as passed in;
    // an empty path is reported the same way.
    SourceLoad missing = LoadSource(testing::TempDir() + "no-such.c", 1, 0, 0, true);
    EXPECT_FALSE(missing.opened);
    EXPECT_EQ(missing.error, "Error: Cannot open file '" + testing::TempDir() + "no-such.c'\n");
    EXPECT_EQ(LoadSource("", 1, 0, 0, false).error, "Error: Cannot open file ''\n");
}

TEST(SourceLoad, BothModesAgreeOnLongLinesAndBinaryFiles)
{
    // A line of a million characters shows that no read buffer's size splits a line. The rest of
    // the text puts a backslash and newline inside a comment and inside a string, where the
    // colouring scan treats line ends specially and could lose step with the plain load.
    std::string big(1 << 20, 'x');
    std::string text = "int a;\n" + big + "\nint b; /* \\\n */\r\nlast \"s\\\n t\"\n";
    std::string binary;
    // 7919 is odd, so each run of 256 values of i yields every byte value once, among them NUL,
    // CR, LF and ^Z. The data is the same on each run of the test.
    for (int i = 0; i < 4096; ++i)
        binary += static_cast<char>((i * 7919) & 0xFF);
    for (const std::string &content : {text, binary}) {
        std::string path = TempFile("modes.c", content);
        SourceLoad plain = LoadSource(path, 1, 0, 0, false), coloured = LoadSource(path, 1, 0, 0, true);
        // The loop indexes both lists with one counter, so a difference in length has to end the
        // test here.
        ASSERT_EQ(plain.lines.size(), coloured.lines.size());
        for (size_t i = 0; i < plain.lines.size(); ++i) {
            EXPECT_EQ(plain.lines[i].number, coloured.lines[i].number);
            EXPECT_EQ(plain.lines[i].text, coloured.lines[i].text) << "line " << plain.lines[i].number;
        }
        EXPECT_EQ(plain.end_of_file_line, coloured.end_of_file_line);
    }
    // The loop left the binary content in modes.c, so the text is written again before loading.
    SourceLoad l = LoadSource(TempFile("modes.c", text), 1, 0, 0, true);
    ASSERT_EQ(l.lines.size(), 6u);
    EXPECT_EQ(l.lines[1].text.size(), big.size());   // one line, one number
    EXPECT_EQ(l.lines[2].number, 3u);
    EXPECT_EQ(l.lines[2].text, "int b; /* \\");
    EXPECT_EQ(l.lines[5].text, " t\"");
}

TEST(SourceLoad, StopsWhenTheViewGoesAway)
{
    // Target 15000 lies far into the file, so the load has to poll before it reaches the first
    // line it would keep.
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "int x;\n";
    std::string path = TempFile("stop.c", text);
    for (bool colour : {false, true}) {
        int polls = 0;
        // The two callbacks share polls: the second counts, and the first says no as soon as one
        // poll has happened. The load must then give up, with complete false and no lines, and a
        // count of exactly 1 shows that it did not go on reading.
        SourceLoad l = LoadSource(path, 15000, 0, 0, colour, [&] { return polls < 1; }, [&] { ++polls; });
        EXPECT_FALSE(l.complete);
        EXPECT_TRUE(l.lines.empty());
        EXPECT_EQ(polls, 1);
    }
}

TEST(SourceViewRules, RecentPositions)
{
    RecentPositions r;
    r.Add("/src/a.c", 10);
    r.Add("/src/a.c", 10);   // twice: two entries
    r.Add("b.c", 99999999);  // the end target is not recorded
    EXPECT_EQ(r.Count(), 2u);
    // Seven positions have now been recorded but five are kept, so both entries for a.c are pushed
    // out. Label counts from the newest and shows the file name without its directory.
    for (unsigned i = 1; i <= 5; ++i)
        r.Add("/x/f" + std::to_string(i) + ".c", i);
    EXPECT_EQ(r.Count(), 5u);
    EXPECT_EQ(r.Label(0), "f5.c, 5");
    EXPECT_EQ(r.Label(4), "f1.c, 1");
}

TEST(SourceViewRules, ExternalCommandKeepsThePathOneWord)
{
    // The path has blanks, quotes and shell characters to show that it is put into a word as it
    // is. The command is a list of words, so nothing needs quoting and the path cannot fall apart
    // into several arguments.
    const std::string path = "/tmp/my dir/a;b $(rm -rf x) 'q\" `c`.c";
    struct Case { std::vector<std::string> words, want; unsigned line; };
    // The path is appended only if the words have neither %s nor %d: "-l%d" alone gets no path. A
    // second "%s" stays as written.
    for (const Case &c : std::initializer_list<Case>{
             {{"ed", "+%d", "%s"}, {"ed", "+12", path}, 12},
             {{"view", "-l%d"}, {"view", "-l1"}, 0},                // line 0 is 1
             {{"less"}, {"less", path}, 5},                         // neither: the path appended
             {{"x", "%s:%d", "%s"}, {"x", path + ":3", "%s"}, 3},   // the first of each only
         })
        EXPECT_EQ(ExternalCommand(c.words, path, c.line), c.want);
}

TEST(SourceViewRules, HelpEntriesAndCommand)
{
    struct Case { const char *entry, *label, *file; };
    // The part before the semicolon is the label. Without a semicolon, or with nothing before it,
    // the label is the file name without its directory.
    for (const Case &c : std::initializer_list<Case>{
             {"d;x.hlp", "d", "x.hlp"},
             {"/p/y.chm", "y.chm", "/p/y.chm"},
             {";/p/z.hlp", "z.hlp", "/p/z.hlp"},
             {"Qt docs;/usr/share/a b.hlp", "Qt docs", "/usr/share/a b.hlp"},
         }) {
        HelpEntry e = HelpEntryOf(c.entry);
        EXPECT_EQ(e.label, c.label);
        EXPECT_EQ(e.file, c.file);
    }
    // %s is replaced inside a longer word too, and %k gives the keyword. In the next check there
    // is no %s, so the file is appended, and with no %k the keyword is not passed at all.
    EXPECT_EQ(HelpCommand({"viewer", "--file=%s", "--key", "%k"}, "/h/a b.hlp", "strcpy"),
              (std::vector<std::string>{"viewer", "--file=/h/a b.hlp", "--key", "strcpy"}));
    EXPECT_EQ(HelpCommand({"viewer"}, "/h/x.chm", "w"), (std::vector<std::string>{"viewer", "/h/x.chm"}));
}

TEST(SourceViewRules, CallDialogAndCharacterUnderTheMouse)
{
    // The letter and one blank are cut off, and the second blank stays. A plain name has no such
    // prefix and comes back whole.
    EXPECT_EQ(CallDialogResult("S  struct node"), " struct node");
    EXPECT_EQ(CallDialogResult("main"), "main");
    int x = 0, y = 0;
    CallDialogPosition(100, 50, 200, 150, 1024, 768, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    // The dialog is moved back just far enough to fit: 1024 - 200 = 824 and 768 - 150 = 618. The
    // first call fits already and keeps its place.
    CallDialogPosition(900, 700, 200, 150, 1024, 768, &x, &y);   // near the lower right corner
    EXPECT_EQ(x, 824);
    EXPECT_EQ(y, 618);
    // Four characters of width 8 end at 8, 16, 24 and 32. A right edge belongs to the character it
    // closes, so 8 gives 1 and 9 gives 2. From 25 on the mouse is over the last character, which
    // gives -1, as does a place left of the line.
    std::vector<int> adv{8, 8, 8, 8};
    struct Case { int x, k; };
    for (const Case &c : std::initializer_list<Case>{{0, 1}, {7, 1}, {8, 1}, {9, 2}, {24, 3}, {25, -1}, {-1, -1}})
        EXPECT_EQ(CharIndexAtX(adv, c.x), c.k) << c.x;
    EXPECT_EQ(CharIndexAtX({8}, 3), -1);   // a line shorter than 2 characters
}

// Real code nobody here wrote: both loads give the same characters and line
// numbers for whole files, and the lines are the file's lines.
void CheckBothModes(const std::string &path)
{
    SourceLoad plain = LoadSource(path, 1, 0, 100000000, false);
    SourceLoad coloured = LoadSource(path, 1, 0, 100000000, true);
    ASSERT_EQ(plain.lines.size(), coloured.lines.size()) << path;
    std::ifstream in(path, std::ios::binary);
    std::string file_line;
    size_t i = 0;
    while (std::getline(in, file_line)) {
        // getline leaves the CR of a CR LF pair on the line, while the loads drop it.
        if (!file_line.empty() && file_line.back() == '\r')
            file_line.pop_back();
        // Checked before the indexing. One check covers both lists because their sizes were found
        // equal above.
        ASSERT_LT(i, plain.lines.size()) << path;
        ASSERT_EQ(plain.lines[i].number, i + 1) << path;
        ASSERT_EQ(plain.lines[i].text, file_line) << path << ":" << i + 1;
        ASSERT_EQ(coloured.lines[i].text, file_line) << path << ":" << i + 1;
        ASSERT_EQ(coloured.lines[i].number, i + 1) << path;
        ++i;
    }
    // Catches lines the load has beyond those in the file, which the loop alone would not notice.
    EXPECT_EQ(i, plain.lines.size()) << path;
}

TEST(SourceLoad, BothModesAgreeOnSystemHeaders)
{
    // Which headers exist depends on the system, so absent ones are passed over. The count makes
    // the test show as skipped, and not as passed, when none was found.
    int checked = 0;
    for (const char *h : {"/usr/include/stdio.h", "/usr/include/stdlib.h", "/usr/include/x86_64-linux-gnu/bits/stdio2.h",
                          "/usr/include/zlib.h", "/usr/include/c++/12/bits/stl_algo.h"})
        if (std::ifstream(h).good()) {
            CheckBothModes(h);
            ++checked;
        }
    if (!checked)
        GTEST_SKIP() << "no system headers";
}

TEST(SourceLoad, BothModesAgreeOnSqlite3)
{
    const char *sqlite = std::getenv("SQLITE3_C");
    // getenv returns null for an unset variable, so the pointer is tested before a stream is
    // opened with it.
    if (!sqlite || !std::ifstream(sqlite).good())
        GTEST_SKIP() << "SQLITE3_C (sqlite3.c of the npm package better-sqlite3) not set";
    CheckBothModes(sqlite);
}
