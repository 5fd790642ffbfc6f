// Whole ZOK.LST files of zok runs over a small C project and a small C++
// project under a table of options, compared with the expected files under
// tests/expected/ftree/ftree_reports/ (creation date and scratch folder masked).
// Every list is checked for its cross-reference numbers; "-F" gives the
// same list in the ASCII line set. The "headers" project includes headers
// many times over. A generated layered call graph with 2^40
// call paths gives a list that grows with the number of calls.
//
// KAL_UPDATE_EXPECTED=1 writes the expected files instead of comparing.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A scratch folder of fixed length, so that centred titles keep their
// place; its random part is masked.
class FixedScratch {
public:
    explicit FixedScratch(const std::string &fixture)
    {
        previous_ = fs::current_path();
        char tmpl[] = "/tmp/zokrpt-XXXXXX";
        char *made = mkdtemp(tmpl);
        EXPECT_NE(made, nullptr);
        dir_ = made ? made : tmpl;
        if (!fixture.empty())
            fs::copy(test_source_dir() / "fixtures" / "ftree/ftree_reports" / fixture, dir_);
        fs::current_path(dir_);
    }
    ~FixedScratch()
    {
        std::error_code ec;
        fs::current_path(previous_, ec);
        fs::remove_all(dir_, ec);
    }
    const std::string &path() const { return dir_; }

private:
    std::string dir_;
    fs::path previous_;
};

std::string mask(const std::string &text, const std::string &scratch)
{
    std::string out = text;
    for (size_t at = out.find(scratch); at != std::string::npos; at = out.find(scratch, at))
        out.replace(at + scratch.size() - 6, 6, "XXXXXX");
    static const std::regex created(
        R"(File creation date: [A-Z][a-z][a-z] [A-Z][a-z][a-z] [ 0-9]\d \d\d:\d\d:\d\d \d{4})");
    return std::regex_replace(out, created, "File creation date: Www Mmm dd hh:mm:ss yyyy");
}

// The line-drawing characters mapped to the ASCII set of "-F".
std::string to_ascii(const std::string &text)
{
    static const std::vector<std::pair<std::string, std::string>> map = {
        {"═", "-"}, {"║", "|"}, {"╔", "+"}, {"╗", "+"}, {"╚", "+"}, {"╝", "+"}, {"╦", "+"}, {"╩", "+"},
        {"╠", "+"}, {"╣", "+"}, {"╬", "+"}, {"─", "-"}, {"│", "|"}, {"┌", "+"}, {"┐", "+"}, {"└", "+"},
        {"┘", "+"}, {"┬", "+"}, {"┴", "+"}, {"├", "+"}, {"┤", "+"}, {"┼", "+"}};
    std::string out = text;
    for (auto &[from, to] : map)
        for (size_t at = out.find(from); at != std::string::npos; at = out.find(from, at + to.size()))
            out.replace(at, from.size(), to);
    return out;
}

// The call-tree section: from its title to the next boxed title.
std::vector<std::string> tree_section(const std::vector<std::string> &lines)
{
    std::vector<std::string> section;
    bool inside = false;
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string &line = lines[i];
        if (line.find("FUNCTION CALLTREE HIERARCHY") != std::string::npos ||
            line.find("FUNCTION CALLED-BY HIERARCHY") != std::string::npos) {
            inside = true;
            i++;
            continue;
        }
        if (inside && (line.rfind("╔", 0) == 0 || line.rfind("+---", 0) == 0))
            break;
        if (inside)
            section.push_back(line);
    }
    return section;
}

// Every number is given once, in ascending order, at a line that expands
// it (unless "-NOREL" repeats expansions); every "(n)" of the list names
// a number given in the trees.
void check_cross_references(const std::string &list, bool norel)
{
    std::vector<std::string> lines = split_lines(list);
    static const std::regex expansion(R"(\S  \((\d+)\) (<[DMPCAL]+>)?( <|$))");
    std::map<unsigned, int> given;
    unsigned last = 0;
    for (const std::string &line : tree_section(lines)) {
        std::smatch m;
        if (!std::regex_search(line, m, expansion))
            continue;
        unsigned n = std::stoul(m[1]);
        if (!given.count(n)) {
            EXPECT_EQ(n, last + 1) << line;
            last = n;
        }
        given[n]++;
        if (!norel)
            EXPECT_EQ(given[n], 1) << "number expanded twice: " << line;
    }
    static const std::regex reference(R"(\((\d+)\))");
    for (const std::string &line : lines) {
        if (line.find("TOTAL NUMBER OF FUNCTIONS REFERENCED") != std::string::npos)
            continue;
        for (auto it = std::sregex_iterator(line.begin(), line.end(), reference); it != std::sregex_iterator(); ++it) {
            unsigned n = std::stoul((*it)[1]);
            if (n != 0)
                EXPECT_TRUE(given.count(n)) << "(" << n << ") has no expansion: " << line;
        }
    }
}

struct Case {
    const char *fixture;
    const char *name;
    std::vector<std::string> words;
};

std::vector<std::string> sources(const std::string &fixture)
{
    if (fixture == "c")
        return {"main.c", "util.c"};
    if (fixture == "headers")
        return {"-I", "main.c", "other.c"};
    if (fixture == "units")
        return {"-I", "one.c", "two.c", "three.c", "four.c"};
    return {"-C++", "main.cpp", "shapes.cpp"};
}

std::string run_list(const Case &c, const std::string &scratch, std::vector<std::string> extra = {})
{
    std::vector<std::string> words = c.words;
    words.insert(words.end(), extra.begin(), extra.end());
    for (auto &s : sources(c.fixture))
        words.push_back(s);
    EngineRun run = run_engine(words);
    EXPECT_EQ(run.result, 0) << run.output;
    return mask(read_file("ZOK.LST"), scratch);
}

void compare_expected(const std::string &name, const std::string &actual)
{
    fs::path expected = test_source_dir() / "expected" / "ftree/ftree_reports" / name;
    if (std::getenv("KAL_UPDATE_EXPECTED")) {
        fs::create_directories(expected.parent_path());
        write_file(expected, actual);
        return;
    }
    ASSERT_TRUE(fs::exists(expected)) << expected;
    EXPECT_EQ(read_file(expected), actual) << name;
}

const Case cases[] = {
    {"c", "default", {}},
    {"c", "m", {"-m"}},
    {"c", "mplus", {"-m+"}},
    {"c", "R", {"-R", "-c"}},
    {"c", "f", {"-f", "-c"}},
    {"c", "a", {"-a", "-m"}},
    {"c", "V", {"-V"}},
    {"c", "d2", {"-m", "-d2"}},
    {"c", "l", {"-m", "-l"}},
    {"c", "l1", {"-m", "-l1"}},
    {"c", "i", {"-m", "-iadd", "-ihelper"}},
    {"c", "noundef", {"-m", "-noundef"}},
    {"c", "norel", {"-m", "-NOREL"}},
    {"c", "nolib", {"-m", "-NOLIB", "-LIBint printf()"}},
    {"c", "S", {"-Sreport", "-Sping", "-SSHOUT", "-SQUIET", "-SNOWHERE"}},
    {"c", "Q", {"-Qutil.c"}},
    {"c", "lists", {"-m", "-c", "-Z", "-z", "-y", "-u"}},
    {"c", "sorted", {"-m", "-cs", "-Zs"}},
    {"c", "tables", {"-m", "-C"}},
    {"c", "tables_by_line", {"-m", "-Cs"}},
    {"c", "N", {"-N"}},
    {"cpp", "default", {"-c", "-Z", "-C"}},
    {"cpp", "R", {"-R"}},
    {"cpp", "a", {"-a", "-u", "-y", "-z"}},
    // Headers included again and again, at file level and in bodies, one
    // ending inside a declaration and one with a macro: within a unit a
    // header is read once at file level (the macro's calls count once, its
    // inclusions every time), and a header in a body is read where it
    // stands unless its reading changes nothing.
    {"headers", "default", {"-m", "-c", "-Z", "-C", "-x"}},
    {"headers", "R", {"-R", "-u", "-y", "-z"}},
    // Four units include the same header (a macro calling functions, a
    // static inline function, a nested header with another macro): the
    // macros' calls are listed and counted once, and the units that take
    // the header's reading over give the same list as reading it.
    {"units", "default", {"-m", "-c", "-Z", "-C", "-u"}},
};

TEST(FtreeReports, WholeListsMatchExpected)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + "_" + c.name);
        FixedScratch scratch(c.fixture);
        bool norel = std::string(c.name) == "norel";
        std::string list = run_list(c, scratch.path());
        compare_expected(std::string(c.fixture) + "_" + c.name + ".lst", list);
        check_cross_references(list, norel);
        // "-F": the same list in the ASCII line set.
        std::string ascii = run_list(c, scratch.path(), {"-F"});
        EXPECT_EQ(to_ascii(list), ascii);
    }
}

// The headers a run read, as "unit:header" in the order of their readings.
std::vector<std::string> header_readings(const std::string &output)
{
    std::vector<std::string> reads;
    std::string unit;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("processing ", 0) == 0)
            unit = fs::path(line.substr(11)).filename().string();
        else if (line.rfind("include file processing ", 0) == 0)
            reads.push_back(unit + ":" + fs::path(line.substr(24, line.find(" [") - 24)).filename().string());
    }
    return reads;
}

// Runs u1.c, u2.c and u3.c in one run (-M, with the include trace), checks
// which headers it read, and gives its list (empty where the run failed).
std::string three_units_list(const std::vector<std::string> &readings)
{
    EngineRun run = run_engine({"-I", "-M", "-inctrace", "u1.c", "u2.c", "u3.c"});
    EXPECT_EQ(run.result, 0) << run.output;
    if (run.result != 0)
        return std::string();
    EXPECT_EQ(header_readings(run.output), readings);
    return read_file("ZOK.LST");
}

// The header is read by the first unit, read again by the second (which
// finds that it gives nothing new), and taken over by the later ones.
TEST(FtreeReports, LaterUnitsTakeHeaderReadingOver)
{
    FixedScratch scratch("units");
    EngineRun run = run_engine({"-I", "one.c", "two.c", "three.c", "four.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(header_readings(run.output),
              (std::vector<std::string>{"one.c:log.h", "one.c:base.h", "two.c:log.h", "two.c:base.h"}));
}

// Guarded headers that include each other, a header with "#pragma once",
// an unguarded one, and a guard taken back with #undef: within the unit a
// guarded header is read once (passed over where a compiler sees nothing
// of it), each #include met counts once, and the unguarded header and the
// one whose guard went are read again.
TEST(FtreeReports, GuardedHeadersReadOncePerUnit)
{
    FixedScratch scratch("");
    write_file("a.h", "#ifndef A_H\n#define A_H\n#include \"b.h\"\n#include \"c.h\"\nvoid fa(void);\n#endif\n");
    write_file("b.h", "#if !defined(B_H)\n#define B_H\n#include \"a.h\"\n#include \"c.h\"\n"
                      "#define B(x) do { fb(x); } while (0)\n#endif\n");
    write_file("c.h", "#pragma once\n#define C(x) do { fc(x); } while (0)\n");
    write_file("u.h", "#include \"c.h\"\n#define U(x) do { fu(x); } while (0)\n");
    write_file("main.c", "#include \"a.h\"\n#include \"b.h\"\n#include \"c.h\"\n#include \"u.h\"\n"
                         "#include \"u.h\"\n#undef B_H\n#include \"b.h\"\n"
                         "int main(void) { fa(); B(1); C(2); U(3); return 0; }\n");
    EngineRun run = run_engine({"-I", "-M", "-inctrace", "main.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    // u.h is read once too: an unguarded header read to its end at file
    // level is replayed in its unit.
    EXPECT_EQ(header_readings(run.output),
              (std::vector<std::string>{"main.c:a.h", "main.c:b.h", "main.c:c.h", "main.c:u.h", "main.c:b.h"}));
    std::string list = read_file("ZOK.LST");
    // a.h: main.c and the second b.h (the first b.h met it open); b.h: a.h
    // and main.c twice; c.h: b.h, a.h, main.c, u.h (replayed twice), the
    // second b.h.
    for (const char *counted : {"a.h (2 * included)", "b.h (3 * included)", "c.h (6 * included)",
                                "u.h (2 * included)"})
        EXPECT_NE(list.find(counted), std::string::npos) << counted << "\n" << list;
    for (const char *call : {"B()  (3) <MC> <b.h, 5>", "fb()  (4) <C>", "C()  (5) <MC> <c.h, 2>", "fc()  (6) <C>",
                             "U()  (7) <MC> <u.h, 2>", "fu()  (8) <C>"})
        EXPECT_NE(list.find(call), std::string::npos) << call;
}

// A later unit takes a header's reading over only where the guarded
// headers it passed over were read before it in that unit too: three.c
// includes y.h first, so y.h is read there (x.h, which the readings of
// one.c and two.c passed over, is taken over inside it).
TEST(FtreeReports, ReadingPassingGuardedHeaderOverTakenOnlyAfterIt)
{
    FixedScratch scratch("");
    write_file("x.h", "#ifndef X_H\n#define X_H\n#define X(a) do { fx(a); } while (0)\n#endif\n");
    write_file("y.h", "#ifndef Y_H\n#define Y_H\n#include \"x.h\"\n#define Y(a) do { X(a); fy(a); } while (0)\n#endif\n");
    for (const char *unit : {"one.c", "two.c"})
        write_file(unit, std::string("#include \"x.h\"\n#include \"y.h\"\nvoid f_") + unit[0] + "(void) { Y(1); }\n");
    for (const char *unit : {"three.c", "four.c"})
        write_file(unit, std::string("#include \"y.h\"\nvoid f_") + unit[0] + unit[1] + "(void) { Y(2); }\n");
    EngineRun run = run_engine({"-I", "-M", "-inctrace", "one.c", "two.c", "three.c", "four.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(header_readings(run.output),
              (std::vector<std::string>{"one.c:x.h", "one.c:y.h", "two.c:x.h", "two.c:y.h", "three.c:y.h"}));
    std::string list = read_file("ZOK.LST");
    for (const char *unit : {"one.c", "two.c", "three.c", "four.c"}) {
        size_t at = list.find(std::string("/") + unit + " :");
        ASSERT_NE(at, std::string::npos) << unit;
        std::string block = list.substr(at, list.find("\n\n", at) - at);
        // one.c and two.c include x.h twice (the second passed over in y.h).
        bool twice = std::string(unit) == "one.c" || std::string(unit) == "two.c";
        EXPECT_EQ(block.find("x.h (2 * included)") != std::string::npos, twice) << block;
        EXPECT_NE(block.find("x.h"), std::string::npos) << block;
        EXPECT_NE(block.find("y.h"), std::string::npos) << block;
        EXPECT_EQ(block.find("y.h ("), std::string::npos) << block;
    }
}

// A reading that takes another over keeps what that one passed over: b.c
// reads q.h, which takes over the reading of p.h that passed g.h over in
// a.c (g.h was read before it in both units). c.c includes q.h alone, so
// g.h is not read before it there: q.h's reading is not taken over, and
// c.c includes all four headers, h.h below g.h too, as a compiler reads it.
TEST(FtreeReports, ReadingTakingOverOneThatPassedAHeaderOverKeepsThat)
{
    FixedScratch scratch("");
    write_file("h.h", "#ifndef H_H\n#define H_H\n#endif\n");
    write_file("g.h", "#ifndef G_H\n#define G_H\n#include \"h.h\"\n#endif\n");
    write_file("p.h", "#ifndef P_H\n#define P_H\n#include \"g.h\"\n#endif\n");
    write_file("q.h", "#ifndef Q_H\n#define Q_H\n#include \"p.h\"\n#endif\n");
    write_file("a.c", "#include \"g.h\"\n#include \"p.h\"\nint a(void) { return 0; }\n");
    write_file("b.c", "#include \"g.h\"\n#include \"q.h\"\nint b(void) { return 0; }\n");
    write_file("c.c", "#include \"q.h\"\nint c(void) { return 0; }\n");
    EngineRun run = run_engine({"-I", "-M", "a.c", "b.c", "c.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    std::string list = read_file("ZOK.LST");
    size_t at = list.find("/c.c :");
    ASSERT_NE(at, std::string::npos) << list;
    std::string block = list.substr(at, list.find("\n\n", at) - at);
    for (const char *header : {"/q.h", "/p.h", "/g.h", "/h.h"})
        EXPECT_NE(block.find(header), std::string::npos) << header << "\n" << block;
    EXPECT_NE(list.find("(* 4 files included *)"), std::string::npos) << list;
}

// A header's macro calls a function declared in another header that some
// units include before it and some after: the call finds the one
// declaration either way, so the header read in one.c and two.c is taken
// over by three.c and four.c whatever their order, and the list is that of
// reading it.
TEST(FtreeReports, ReadingTakenOverWhereItsLookupsFindTheSame)
{
    FixedScratch scratch("");
    write_file("z.h", "#ifndef Z_H\n#define Z_H\nint fz(int);\n#endif\n");
    write_file("h.h", "#ifndef H_H\n#define H_H\n#define H(a) (fz(a) + 1)\n#endif\n");
    const std::vector<std::pair<std::string, std::string>> units{
        {"one.c", "z.h h.h"}, {"two.c", "h.h z.h"}, {"three.c", "z.h h.h"}, {"four.c", "h.h z.h"}};
    for (const auto &[unit, order] : units)
        write_file(unit, "#include \"" + order.substr(0, 3) + "\"\n#include \"" + order.substr(4) +
                             "\"\nint f_" + unit.substr(0, unit.size() - 2) + "(void) { return H(1); }\n");
    EngineRun run = run_engine({"-I", "-M", "-inctrace", "one.c", "two.c", "three.c", "four.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(header_readings(run.output),
              (std::vector<std::string>{"one.c:z.h", "one.c:h.h", "two.c:h.h", "two.c:z.h"}));
    std::string list = read_file("ZOK.LST");
    EXPECT_NE(list.find(" └ int H()  (2) <MC> <h.h, 3>\n    └ int fz()  (3) <PC>"), std::string::npos) << list;
    for (const char *caller : {"f_one", "f_two", "f_three", "f_four"})
        EXPECT_NE(list.find(std::string("int ") + caller + "()"), std::string::npos) << caller;
    EXPECT_NE(list.find("/four.c :\n        " + scratch.path() + "/h.h\n        " + scratch.path() + "/z.h"),
              std::string::npos)
        << list;
}

// Two variants of a header, both read (as a reader that takes both branches
// of "#ifdef" reads them): the second one's macro names the static function
// of the first, so its reading holds only where the first is in the unit.
// Taken over with the header that includes both, the first comes into the
// unit before the second's reading stands: from the third unit on the
// header is not read, and the list is that of reading it.
TEST(FtreeReports, NestedReadingHoldsWithTheHeadersTakenOverBeforeIt)
{
    FixedScratch scratch("");
    write_file("v32.h", "#ifndef V32_H\n#define V32_H\nstatic inline int vx(int a) { return a; }\n#endif\n");
    write_file("v64.h", "#ifndef V64_H\n#define V64_H\n#define V vx\n#endif\n");
    write_file("v.h", "#ifndef V_H\n#define V_H\n#ifdef BITS32\n#include \"v32.h\"\n#else\n"
                      "#include \"v64.h\"\n#endif\n#endif\n");
    const std::vector<std::string> units{"one.c", "two.c", "three.c", "four.c"};
    for (const std::string &unit : units)
        write_file(unit, "#include \"v.h\"\nint f_" + unit.substr(0, unit.size() - 2) + "(void) { return V(1); }\n");
    EngineRun run = run_engine({"-I", "-M", "-inctrace", "one.c", "two.c", "three.c", "four.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(header_readings(run.output), (std::vector<std::string>{"one.c:v.h", "one.c:v32.h", "one.c:v64.h",
                                                                     "two.c:v.h", "two.c:v32.h", "two.c:v64.h"}));
    std::string list = read_file("ZOK.LST");
    // Each unit includes all three headers, and its function calls V, the
    // alias of v32.h's static vx, as in the units that read them.
    for (const std::string &unit : units) {
        size_t at = list.find("/" + unit + " :");
        ASSERT_NE(at, std::string::npos) << unit << "\n" << list;
        std::string block = list.substr(at, list.find("\n\n", at) - at);
        for (const char *header : {"/v.h", "/v32.h", "/v64.h"})
            EXPECT_NE(block.find(header), std::string::npos) << header << "\n" << block;
        std::string function = "int f_" + unit.substr(0, unit.size() - 2) + "()  (";
        at = list.find(function);
        ASSERT_NE(at, std::string::npos) << function << "\n" << list;
        const std::string call = " └ static int V()";
        EXPECT_EQ(list.compare(list.find('\n', at) + 1, call.size(), call), 0) << function << "\n" << list;
    }
}

// Units of two kinds alternate: H's call of sf finds the static sf of s1.h
// in the one and that of s2.h in the other, so a reading of h.h holds in
// units of its own kind only. The readings kept from both kinds are taken
// over from the third unit of each kind on.
TEST(FtreeReports, ReadingsOfEachKindOfUnitTakenOver)
{
    FixedScratch scratch("");
    write_file("s1.h", "#ifndef S1_H\n#define S1_H\nstatic inline int sf(int a) { return a + 1; }\n#endif\n");
    write_file("s2.h", "#ifndef S2_H\n#define S2_H\nstatic inline int sf(int a) { return a + 2; }\n#endif\n");
    write_file("h.h", "#ifndef H_H\n#define H_H\n#define H(a) (sf(a) + 1)\n#endif\n");
    std::vector<std::string> args{"-I", "-M", "-inctrace"};
    for (const char *unit : {"a1", "a2", "b1", "b2", "a3", "b3", "a4", "b4"}) {
        write_file(std::string(unit) + ".c", std::string("#include \"") + (unit[0] == 'a' ? "s1.h" : "s2.h") +
                                                 "\"\n#include \"h.h\"\nint f_" + unit + "(void) { return H(1); }\n");
        args.push_back(std::string(unit) + ".c");
    }
    EngineRun run = run_engine(args);
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(header_readings(run.output),
              (std::vector<std::string>{"a1.c:s1.h", "a1.c:h.h", "a2.c:s1.h", "a2.c:h.h", "b1.c:s2.h", "b1.c:h.h",
                                        "b2.c:s2.h", "b2.c:h.h", "a3.c:s1.h", "a3.c:h.h"}));
    std::string list = read_file("ZOK.LST");
    for (const char *unit : {"a4", "b4"})
        EXPECT_NE(list.find(std::string("<") + unit + ".c, 3>\n └ int H()"), std::string::npos) << unit;
}

// k.h defines f where it declared it, then the macro g that later shares
// f's record (a name for f from the second unit on). The second unit meets
// f's definition at its record's place, and g's definition moves that
// record: the third unit finds the record elsewhere and counts a second
// definition. So the second unit's reading holds nowhere else; each unit
// reads k.h, and the list counts f as defined twice.
TEST(FtreeReports, ReadingThatMovesADefinitionsRecordNotTakenOver)
{
    FixedScratch scratch("");
    write_file("k.h", "void f(int a);\nstatic inline void f(int a) { }\n#define g(x) do { } while (0)\n#define g f\n");
    std::vector<std::string> args{"-I", "-M", "-inctrace"};
    for (const char *unit : {"u1", "u2", "u3", "u4"}) {
        write_file(std::string(unit) + ".c", std::string("#include \"k.h\"\nvoid ") + unit + "(void) { f(1); g(2); }\n");
        args.push_back(std::string(unit) + ".c");
    }
    EngineRun run = run_engine(args);
    ASSERT_EQ(run.result, 0) << run.output;
    std::string list = read_file("ZOK.LST");
    EXPECT_NE(list.find("static void f()  (1) <DMPC> <k.h, 3> <2 * defined>"), std::string::npos) << list;
    EXPECT_NE(list.find("total number of functions defined: 6 (5+1)"), std::string::npos) << list;
    std::vector<std::string> reads = header_readings(run.output);
    for (const char *unit : {"u2.c:k.h", "u3.c:k.h"})
        EXPECT_NE(std::find(reads.begin(), reads.end(), unit), reads.end()) << unit;
}

// h.h defines the macro M again where m2.h moved it, so the reading kept in
// u2.c sets M's place; p.h, read before h.h in u3.c, declares M void. Read
// again there, h.h moves M back and leaves that type, so a reading that
// would give M the type it had in u2.c is not taken over.
TEST(FtreeReports, ReadingNotTakenOverWhereItWouldGiveAnotherType)
{
    FixedScratch scratch("");
    write_file("m2.h", "#define M(x) do { g2(x); } while (0)\n");
    write_file("p.h", "void M(int);\n");
    write_file("h.h", "#define M(x) do { g(x); } while (0)\n");
    write_file("u1.c", "#include \"h.h\"\nvoid u1(void) { M(1); }\n");
    write_file("u2.c", "#include \"m2.h\"\n#include \"h.h\"\nvoid u2(void) { M(2); }\n");
    write_file("u3.c", "#include \"p.h\"\n#include \"h.h\"\nvoid u3(void) { M(3); }\n");
    std::string list = three_units_list({"u1.c:h.h", "u2.c:m2.h", "u2.c:h.h", "u3.c:p.h", "u3.c:h.h"});
    EXPECT_NE(list.find(" └ void M()  (2) <MPC> <h.h, 1>"), std::string::npos) << list;
}

// a.h, b.h and c.h each declare a function with a type of their own and
// then make it a name of NULL, whose record holds n.h's macro: the three
// share that record, and each declaration gives it its type. The units
// include them in turns of order, so each header finds the record with the
// type the header before it gave. From the third unit on none of them is
// read: each reading is taken over and gives the record the type its
// declaration gives (the last unit ends with a.h: fa, as every name of the
// record, is int).
TEST(FtreeReports, ReadingTakenOverGivesTheTypeItsDeclarationsGive)
{
    FixedScratch scratch("");
    write_file("n.h", "#ifndef N_H\n#define N_H\n#define nul_ptr(x) ((void *)(x))\n#define nul_ptr(x) NULL\n#endif\n");
    for (const auto &[header, type] : {std::pair{"a", "int"}, {"b", "long"}, {"c", "void"}})
        write_file(std::string(header) + ".h", std::string("#ifndef H_") + header + "\n#define H_" + header + "\n" +
                                                   type + " f" + header + "(int x);\n#define f" + header +
                                                   " NULL\n#endif\n");
    std::vector<std::string> args{"-I", "-M", "-inctrace"};
    int unit = 0;
    for (const char *order : {"abc", "bca", "cab", "abc", "bca", "cab", "bca", "abc", "ca"}) {
        std::string name = "u" + std::to_string(++unit);
        std::string text = "#include \"n.h\"\n";
        for (const char *h = order; *h; h++)
            text += std::string("#include \"") + *h + ".h\"\n";
        write_file(name + ".c", text + "int f_" + name + "(void) { return fa(1); }\n");
        args.push_back(name + ".c");
    }
    EngineRun run = run_engine(args);
    ASSERT_EQ(run.result, 0) << run.output;
    std::vector<std::string> reads;
    for (const std::string &read : header_readings(run.output))
        if (read.find(":n.h") == std::string::npos)
            reads.push_back(read);
    EXPECT_EQ(reads, (std::vector<std::string>{"u1.c:a.h", "u1.c:b.h", "u1.c:c.h", "u2.c:b.h", "u2.c:c.h", "u2.c:a.h"}));
    std::string list = read_file("ZOK.LST");
    EXPECT_NE(list.find(" └ int fa()  (2) <MPC> <n.h, 3>"), std::string::npos) << list;
    const std::string call = " └ int fa()";
    size_t calls = 0;
    for (size_t at = list.find("fa()"); at != std::string::npos; at = list.find("fa()", at + 1), calls++)
        EXPECT_EQ(list.compare(at + 4 - call.size(), call.size(), call), 0) << list.substr(at - 20, 40);
    EXPECT_EQ(calls, 9u);
}

// d.h declares sp, a macro that p1.h to p5.h each define: each unit finds
// sp's record where the header it included put it, five places in turn
// (more than the readings kept of a header). The declaration leaves the
// record's place as it finds it, so d.h's reading from the first unit (where
// e.h declared sp first) holds in every later unit: d.h is read once.
TEST(FtreeReports, ReadingTakenOverWhereItsDeclarationFindsTheRecordElsewhere)
{
    FixedScratch scratch("");
    for (int i = 1; i <= 5; i++)
        write_file("p" + std::to_string(i) + ".h", "#define sp(x) do { g" + std::to_string(i) + "(x); } while (0)\n");
    write_file("e.h", "void sp(int x);\n");
    write_file("d.h", "#ifndef D_H\n#define D_H\nvoid sp(int x);\n#endif\n");
    std::vector<std::string> args{"-I", "-M", "-inctrace"};
    for (int unit = 1; unit <= 10; unit++) {
        std::string name = "u" + std::to_string(unit);
        write_file(name + ".c", std::string(unit == 1 ? "#include \"e.h\"\n" : "") + "#include \"p" +
                                    std::to_string((unit - 1) % 5 + 1) + ".h\"\n#include \"d.h\"\nvoid " + name +
                                    "(void) { sp(1); }\n");
        args.push_back(name + ".c");
    }
    EngineRun run = run_engine(args);
    ASSERT_EQ(run.result, 0) << run.output;
    std::vector<std::string> reads_of_d;
    for (const std::string &read : header_readings(run.output))
        if (read.size() > 4 && read.compare(read.size() - 4, 4, ":d.h") == 0)
            reads_of_d.push_back(read);
    EXPECT_EQ(reads_of_d, std::vector<std::string>{"u1.c:d.h"});
    std::string list = read_file("ZOK.LST");
    EXPECT_NE(list.find(" └ void sp()  (2) <MPC> <p5.h, 1>"), std::string::npos) << list;
}

// t1.h to t4.h each declare the macro M of m.h with a type of their own,
// and each unit includes one of them before m.h: m.h finds M with another
// type in each unit. Defining M again leaves its type as it finds it, so
// m.h's reading holds whatever type M has: it is read in the first two
// units only (a macro met again the first time), and M keeps the type the
// last unit's declaration gave.
TEST(FtreeReports, ReadingOfAMacroTakenOverWhateverTypeItFinds)
{
    FixedScratch scratch("");
    write_file("m.h", "#ifndef M_H\n#define M_H\n#define M(x) do { g(x); } while (0)\n#endif\n");
    const char *const types[] = {"void", "long", "short", "char"};
    for (int i = 0; i < 4; i++)
        write_file("t" + std::to_string(i + 1) + ".h", std::string(types[i]) + " M(int x);\n");
    std::vector<std::string> args{"-I", "-M", "-inctrace"};
    for (int unit = 1; unit <= 8; unit++) {
        std::string name = "u" + std::to_string(unit);
        write_file(name + ".c", "#include \"t" + std::to_string((unit - 1) % 4 + 1) + ".h\"\n#include \"m.h\"\nvoid " +
                                    name + "(void) { M(1); }\n");
        args.push_back(name + ".c");
    }
    EngineRun run = run_engine(args);
    ASSERT_EQ(run.result, 0) << run.output;
    std::vector<std::string> reads_of_m;
    for (const std::string &read : header_readings(run.output))
        if (read.find(":m.h") != std::string::npos)
            reads_of_m.push_back(read);
    EXPECT_EQ(reads_of_m, (std::vector<std::string>{"u1.c:m.h", "u2.c:m.h"}));
    std::string list = read_file("ZOK.LST");
    EXPECT_NE(list.find(" └ char M()  (2) <MPC> <m.h, 3>"), std::string::npos) << list;
}

// s.h reads g.h, which defines the static arch_c, and up.h, which makes
// arch_c a macro; then raw_c, which shares arch_c's record, becomes a macro
// too. Each reading of up.h moves the record from where raw_c's macro left
// it: a record defined before a reading that moves it is found wherever it
// stands, so from the fourth unit on s.h is taken over, and up.h is read in
// the first unit only.
TEST(FtreeReports, ReadingTakenOverWhereTheRecordItMovesWasDefinedBefore)
{
    FixedScratch scratch("");
    write_file("s.h", "#ifndef S_H\n#define S_H\n#include \"g.h\"\n#include \"up.h\"\n#define raw_c(lock) arch_c(lock)\n"
                      "#define raw_c(lock) (((void)(lock), 0))\n#endif\n");
    write_file("g.h", "#ifndef G_H\n#define G_H\nstatic inline int arch_c(int *lock) { return *lock; }\n#endif\n");
    write_file("up.h", "#ifndef UP_H\n#define UP_H\n#define arch_c(lock) (((void)(lock), 0))\n#endif\n");
    std::vector<std::string> args{"-I", "-M", "-inctrace"};
    for (int unit = 1; unit <= 6; unit++) {
        std::string name = "u" + std::to_string(unit);
        write_file(name + ".c", "#include \"s.h\"\nint " + name + "(int *l) { return raw_c(l); }\n");
        args.push_back(name + ".c");
    }
    EngineRun run = run_engine(args);
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(header_readings(run.output), (std::vector<std::string>{"u1.c:s.h", "u1.c:g.h", "u1.c:up.h", "u2.c:s.h",
                                                                     "u2.c:g.h", "u3.c:s.h", "u3.c:g.h"}));
    std::string list = read_file("ZOK.LST");
    EXPECT_NE(list.find("static int arch_c()  (1) <DMC> <s.h, 6> <2 * defined>"), std::string::npos) << list;
}

// h.h's macro calls the macro B, which b1.h defines in the first two units
// and b2.h in the third. Read again there, h.h would find B where b2.h put
// it, as its kept reading found it where b1.h did: the third unit takes the
// reading over, and the list is that of reading it (B stands in b2.h).
TEST(FtreeReports, ReadingTakenOverWhereAnotherHeaderMovedAMacroItCalls)
{
    FixedScratch scratch("");
    write_file("b1.h", "#define B(x) do { fb1(x); } while (0)\n");
    write_file("b2.h", "#define B(x) do { fb2(x); } while (0)\n");
    write_file("h.h", "#define H(x) do { B(x); } while (0)\n");
    for (const char *unit : {"u1", "u2", "u3"})
        write_file(std::string(unit) + ".c", std::string("#include \"") + (unit[1] == '3' ? "b2.h" : "b1.h") +
                                                 "\"\n#include \"h.h\"\nvoid " + unit + "(void) { H(1); }\n");
    std::string list = three_units_list({"u1.c:b1.h", "u1.c:h.h", "u2.c:b1.h", "u2.c:h.h", "u3.c:b2.h"});
    EXPECT_NE(list.find("    └ int B()  (3) <MC> <b2.h, 1>"), std::string::npos) << list;
}

// The same where h.h's macro only forwards to B (`#define H(x) B(x)`: H
// shares B's record and gives it no place): read again in the third unit,
// h.h would leave B where b2.h put it, so the third unit takes it over.
TEST(FtreeReports, ReadingTakenOverWhereAnotherHeaderMovedAMacroItForwardsTo)
{
    FixedScratch scratch("");
    write_file("b1.h", "#define B(x) do { fb1(x); } while (0)\n");
    write_file("b2.h", "#define B(x) do { fb2(x); } while (0)\n");
    write_file("h.h", "#define H(x) B(x)\nint h(int);\n");
    for (const char *unit : {"u1", "u2", "u3"})
        write_file(std::string(unit) + ".c", std::string("#include \"") + (unit[1] == '3' ? "b2.h" : "b1.h") +
                                                 "\"\n#include \"h.h\"\nvoid " + unit + "(void) { H(1); h(2); }\n");
    std::string list = three_units_list({"u1.c:b1.h", "u1.c:h.h", "u2.c:b1.h", "u2.c:h.h", "u3.c:b2.h"});
    EXPECT_NE(list.find("<b2.h, 1>"), std::string::npos) << list;
    EXPECT_EQ(list.find("<b1.h, 1>"), std::string::npos) << list;
}

// t.h's macro forwards to A, which p.h made an alias of T1 in the first
// unit: in the second, t.h only adds a status bit to A's record (standing in
// a1.h). In the third, a2.h moves the record before t.h is taken over; read
// again, t.h would leave it there, and so does the take-over.
TEST(FtreeReports, ReadingTakenOverLeavesThePlaceItDidNotSet)
{
    FixedScratch scratch("");
    write_file("a1.h", "#define A(x) do { fa1(x); } while (0)\n");
    write_file("a2.h", "#define A(x) do { fa2(x); } while (0)\n");
    write_file("p.h", "#define T1 A\n");
    write_file("t.h", "#define T1(x) A(x)\n");
    write_file("u1.c", "#include \"a1.h\"\n#include \"p.h\"\nvoid u1(void) { T1(1); }\n");
    write_file("u2.c", "#include \"a1.h\"\n#include \"t.h\"\nvoid u2(void) { T1(1); }\n");
    write_file("u3.c", "#include \"a2.h\"\n#include \"t.h\"\nvoid u3(void) { T1(1); }\n");
    std::string list = three_units_list({"u1.c:a1.h", "u1.c:p.h", "u2.c:a1.h", "u2.c:t.h", "u3.c:a2.h"});
    EXPECT_NE(list.find(" └ int T1()  (2) <MC> <a2.h, 1>"), std::string::npos) << list;
}

// r.h only includes p.h, which defines MAPX as s.h does. In the second unit
// r.h is read and p.h inside it taken over, finding MAPX's record already in
// p.h; in the third, s.h moves the record before r.h is taken over. Read
// again, p.h would put it back in p.h, and so does the take-over.
TEST(FtreeReports, ReadingTakenOverGivesPlacesAHeaderItTookOverGave)
{
    FixedScratch scratch("");
    write_file("s.h", "#define MAPX(x) (x + 1)\n");
    write_file("p.h", "#define MAPX(x) (x)\n");
    write_file("r.h", "#include \"p.h\"\n");
    write_file("u1.c", "#include \"s.h\"\n#include \"p.h\"\nint u1(void) { return MAPX(1); }\n");
    write_file("u2.c", "#include \"r.h\"\nint u2(void) { return MAPX(2); }\n");
    write_file("u3.c", "#include \"s.h\"\n#include \"r.h\"\nint u3(void) { return MAPX(3); }\n");
    std::string list = three_units_list({"u1.c:s.h", "u1.c:p.h", "u2.c:r.h", "u3.c:s.h"});
    EXPECT_NE(list.find(" └ int MAPX()  (2) <MC> <p.h, 1>"), std::string::npos) << list;
}

// The rows of a dBASE table, each a list of its fields' texts (trimmed).
std::vector<std::vector<std::string>> table_rows(const std::string &path)
{
    std::string data = read_file(path);
    auto u16 = [&](size_t at) { return uint32_t(uint8_t(data[at])) | uint32_t(uint8_t(data[at + 1])) << 8; };
    uint32_t count = u16(4) | u16(6) << 16, header = u16(8), length = u16(10);
    std::vector<uint32_t> widths;
    for (size_t at = 32; at < data.size() && data[at] != 0x0D; at += 32)
        widths.push_back(uint8_t(data[at + 16]));
    std::vector<std::vector<std::string>> rows;
    for (uint32_t i = 0; i < count && header + (i + 1) * length <= data.size(); i++) {
        std::vector<std::string> row;
        size_t at = header + size_t(i) * length + 1;
        for (uint32_t w : widths) {
            std::string field = data.substr(at, w);
            field.erase(0, field.find_first_not_of(' '));
            field.erase(field.find_last_not_of(' ') + 1);
            row.push_back(field);
            at += w;
        }
        rows.push_back(row);
    }
    return rows;
}

// A file's include rows in the database: (included file, parent row).
std::vector<std::string> include_rows_of(const std::string &unit)
{
    std::vector<std::string> names;
    for (const auto &file : table_rows("KALFF.DBF"))
        names.push_back(file.at(0));
    auto name_of = [&](const std::string &number) {
        size_t n = std::stoul(number);
        return n >= 1 && n <= names.size() ? names[n - 1] : "?";
    };
    std::vector<std::string> rows;
    for (const auto &row : table_rows("KALFI.DBF"))
        if (name_of(row.at(0)) == unit)
            rows.push_back(name_of(row.at(1)) + " < " + row.at(2));
    return rows;
}

// Writes u1.c to u4.c, each including h.h and then text with "@" standing
// for the unit's name, and runs them in one run (-I -M -inctrace and the
// extra words).
EngineRun four_units(const std::string &text, std::vector<std::string> words = {})
{
    words.insert(words.begin(), {"-I", "-M", "-inctrace"});
    for (const char *unit : {"u1", "u2", "u3", "u4"}) {
        std::string body = text;
        for (size_t at = body.find('@'); at != std::string::npos; at = body.find('@', at))
            body.replace(at, 1, unit);
        write_file(std::string(unit) + ".c", "#include \"h.h\"\n" + body);
        words.push_back(std::string(unit) + ".c");
    }
    return run_engine(words);
}

// The row of the nameless function in the database (definition, offset).
std::vector<std::string> nameless_row()
{
    auto names = table_rows("KALFS.DBF");
    auto definitions = table_rows("KALFD.DBF");
    for (const auto &name : names)
        if (name.at(0) == "<possible error?>") {
            size_t id = std::stoul(name.at(1));
            return id >= 1 && id <= definitions.size() ? definitions[id - 1] : std::vector<std::string>{"?"};
        }
    return {};
}

// A definition whose name the parser cannot make out is one record for all
// of them, and every reading of it gives that record the definition's place
// and offset again: a header holding one is read in the first two units and
// taken over by the later ones, which leave the record as reading it does.
TEST(FtreeReports, HeaderWithANamelessDefinitionTakenOver)
{
    FixedScratch scratch("");
    write_file("h.h", "int h(int);\nint *(void) { return 0; }\n");
    write_file("u1.c", "#include \"h.h\"\nvoid u1(void) { h(1); }\n");
    EngineRun one = run_engine({"-I", "-M", "-G", "u1.c"});
    ASSERT_EQ(one.result, 0) << one.output;
    std::vector<std::string> row = nameless_row();
    ASSERT_FALSE(row.empty());
    EngineRun run = four_units("void @(void) { h(1); }\n", {"-G"});
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(header_readings(run.output), (std::vector<std::string>{"u1.c:h.h", "u2.c:h.h"}));
    EXPECT_EQ(nameless_row(), row);
}

// h.h includes x.h in two enum bodies (with another macro each time) and y.h
// in a function's body. Those readings are part of h.h's: h.h is read in the
// first two units (its second reading finds nothing new, x.h and y.h
// included) and taken over by the later ones, which list what reading gives.
TEST(FtreeReports, HeaderIncludingHeadersInBodiesTakenOver)
{
    FixedScratch scratch("");
    write_file("h.h", "#define F(n) n,\nenum e1 {\n#include \"x.h\"\n};\n#undef F\n#define F(n) n##_bit = 1 << n,\n"
                      "enum e2 {\n#include \"x.h\"\n};\nstatic inline int hh(int a)\n{\n#include \"y.h\"\n}\n");
    write_file("x.h", "F(one)\nF(two)\n");
    write_file("y.h", "return g(a);\n");
    EngineRun run = four_units("void @(void) { hh(1); }\n");
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(header_readings(run.output),
              (std::vector<std::string>{"u1.c:h.h", "u1.c:x.h", "u1.c:x.h", "u1.c:y.h", "u2.c:h.h", "u2.c:x.h",
                                        "u2.c:x.h", "u2.c:y.h"}));
    std::string list = read_file("ZOK.LST");
    for (const char *unit : {"u3", "u4"})
        EXPECT_NE(list.find(std::string("void ") + unit + "()  "), std::string::npos) << list;
    EXPECT_NE(list.find("static int hh()  (1) <DC> <h.h, 11>"), std::string::npos) << list;
    EXPECT_NE(list.find("DIRECTED CALL GRAPH WITH 5 NODES AND 4 CONNECTIONS"), std::string::npos) << list;
}

// m.h, read inside a struct's body in h.h, declares k: the units that take
// h.h's reading over have k declared, as reading it gives (no implicit
// declaration where they call it).
TEST(FtreeReports, DeclarationsOfAHeaderReadInABodyTakenOverWithIt)
{
    FixedScratch scratch("");
    write_file("h.h", "struct s {\n#include \"m.h\"\n};\n");
    write_file("m.h", "int k(int);\n");
    EngineRun run = four_units("int @(void) { return k(1); }\n");
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(header_readings(run.output),
              (std::vector<std::string>{"u1.c:h.h", "u1.c:m.h", "u2.c:h.h", "u2.c:m.h"}));
    EXPECT_EQ(run.output.find("implicit declaration"), std::string::npos) << run.output;
}

// A header's quoted #include that its own folder does not hold is looked for
// in the folders of the files open below it, the top-level file's first:
// what that finds holds only under them. Units in gt/ find no act.h for t.h,
// so the third takes the reading over; the unit in the folder above finds it
// there, so it reads t.h again instead of taking over a reading without it,
// and lists act.h.
TEST(FtreeReports, HeaderWhoseIncludeSearchDependsOnTheUnitReadAgain)
{
    FixedScratch scratch("");
    fs::create_directories("i915/gt");
    write_file("i915/act.h", "#ifndef ACT_H\n#define ACT_H\nint act(void);\n#endif\n");
    write_file("i915/gt/t.h", "#ifndef T_H\n#define T_H\n#include \"act.h\"\n#define T(a) (act() + (a))\n#endif\n");
    write_file("i915/gt/ring.c", "#include \"t.h\"\nint ring(void) { return T(1); }\n");
    write_file("i915/gt/ring2.c", "#include \"t.h\"\nint ring2(void) { return T(2); }\n");
    write_file("i915/gt/ring3.c", "#include \"t.h\"\nint ring3(void) { return T(4); }\n");
    write_file("i915/dbg.c", "#include \"gt/t.h\"\nint dbg(void) { return T(3); }\n");
    EngineRun run = run_engine(
        {"-I", "-M", "-G", "-inctrace", "i915/gt/ring.c", "i915/gt/ring2.c", "i915/gt/ring3.c", "i915/dbg.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    // ring3.c's search from gt/ finds nothing again: t.h is taken over there.
    EXPECT_EQ(header_readings(run.output),
              (std::vector<std::string>{"ring.c:t.h", "ring2.c:t.h", "dbg.c:t.h", "dbg.c:act.h"}));
    EXPECT_EQ(include_rows_of("dbg.c"), (std::vector<std::string>{"t.h < 0", "act.h < 1"}));
    EXPECT_EQ(include_rows_of("ring3.c"), (std::vector<std::string>{"t.h < 0"}));
    std::string list = read_file("ZOK.LST");
    EXPECT_NE(list.find("/i915/dbg.c :\n        " + scratch.path() + "/i915/gt/t.h\n        " + scratch.path() +
                        "/i915/act.h\n"),
              std::string::npos)
        << list;
}

// h.h's "act.h" is found beside the unit: each folder's units read h.h
// twice and keep a reading of their own. The one the third unit in a/ took
// over outlives the newer ones of b/, c/ and d/ (one more than are kept):
// the fourth unit in a/ takes it over again.
TEST(FtreeReports, ReadingTakenOverKeptBeforeNewerOnes)
{
    FixedScratch scratch("");
    fs::create_directories("inc");
    write_file("inc/h.h", "#include \"act.h\"\nint h(int);\n");
    std::vector<std::string> words{"-Iinc", "-M", "-inctrace"};
    for (const char *folder : {"a", "b", "c", "d"}) {
        fs::create_directories(folder);
        write_file(std::string(folder) + "/act.h", std::string("#define ACT_") + folder + "(x) (x)\n");
    }
    for (const char *unit : {"a/a1", "a/a2", "a/a3", "b/b1", "b/b2", "c/c1", "c/c2", "d/d1", "d/d2", "a/a4"}) {
        std::string name = fs::path(unit).filename().string();
        write_file(std::string(unit) + ".c", "#include <h.h>\nint " + name + "(void) { return h(1); }\n");
        words.push_back(std::string(unit) + ".c");
    }
    EngineRun run = run_engine(words);
    ASSERT_EQ(run.result, 0) << run.output;
    std::vector<std::string> reads = header_readings(run.output);
    for (const char *read : {"d2.c:h.h", "a3.c:h.h", "a4.c:h.h"})
        EXPECT_EQ(std::count(reads.begin(), reads.end(), read), read[1] == '2' ? 1 : 0) << read;
}

// An include in angle brackets that the include directories do not hold is
// looked for below the top-level file's folder too: the units in a/ find no
// cfg.h for h.h, so a3.c takes the reading over; b.c finds b/cfg.h and reads
// h.h again.
TEST(FtreeReports, HeaderWhoseIncludeIsFoundBesideTheUnitReadAgain)
{
    FixedScratch scratch("");
    for (const char *sub : {"a", "b", "inc"})
        fs::create_directories(sub);
    write_file("inc/h.h", "#ifndef H_H\n#define H_H\n#include <cfg.h>\nint h_f(void);\n#endif\n");
    write_file("b/cfg.h", "int cfg_f(void);\n");
    for (const char *unit : {"a/a.c", "a/a2.c", "a/a3.c", "b/b.c"})
        write_file(unit, "#include <h.h>\nint u(void) { return h_f(); }\n");
    EngineRun run = run_engine(
        {"-I", "-I" + scratch.path() + "/inc", "-M", "-G", "-inctrace", "-W0", "a/a.c", "a/a2.c", "a/a3.c", "b/b.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(header_readings(run.output),
              (std::vector<std::string>{"a.c:h.h", "a2.c:h.h", "b.c:h.h", "b.c:cfg.h"}));
}

// Within a unit too: t.h (no guard) searches q.h through the folders of the
// files open below it, so its second inclusion, from b/, finds b/q.h, which
// its first, from a/, did not.
TEST(FtreeReports, HeaderIncludedAgainFromAnotherFolderSearchesAgain)
{
    FixedScratch scratch("");
    for (const char *sub : {"a", "b", "c"})
        fs::create_directories(sub);
    write_file("c/t.h", "#include \"q.h\"\nint t_f(void);\n");
    write_file("b/q.h", "int q_f(void);\n");
    write_file("a/x.h", "#include \"../c/t.h\"\n");
    write_file("b/y.h", "#include \"../c/t.h\"\n");
    write_file("u.c", "#include \"a/x.h\"\n#include \"b/y.h\"\nint u(void) { return t_f() + q_f(); }\n");
    EngineRun run = run_engine({"-I", "-M", "-G", "-inctrace", "u.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(header_readings(run.output),
              (std::vector<std::string>{"u.c:x.h", "u.c:t.h", "u.c:y.h", "u.c:t.h", "u.c:q.h"}));
    EXPECT_EQ(include_rows_of("u.c"),
              (std::vector<std::string>{"x.h < 0", "t.h < 1", "y.h < 0", "t.h < 3", "q.h < 4"}));
}

// The database holds a file's include hierarchy as a compiler reads it,
// whatever the files read before it: three.c takes the reading of h.h over
// from two.c, and u.h (no guard) at its first inclusion, which its second
// replays; yet its rows are those of a run of three.c alone, with the
// headers below h.h and below each u.h.
TEST(FtreeReports, DatabaseIncludeRowsAsReadWhateverCameBefore)
{
    FixedScratch scratch("");
    write_file("k.h", "#ifndef K_H\n#define K_H\n#define K(a) fk(a)\n#endif\n");
    write_file("g.h", "#ifndef G_H\n#define G_H\n#include \"k.h\"\n#endif\n");
    write_file("h.h", "#ifndef H_H\n#define H_H\n#include \"g.h\"\n#include \"k.h\"\n#endif\n");
    write_file("v.h", "#define V(a) fv(a)\n");
    write_file("u.h", "#include \"v.h\"\n");
    for (const char *unit : {"one.c", "two.c", "three.c"})
        write_file(unit, std::string("#include \"h.h\"\n#include \"u.h\"\n#include \"u.h\"\nvoid f_") + unit[0] +
                             unit[1] + "(void) { K(1); }\n");
    const std::vector<std::string> expected{"h.h < 0", "g.h < 1", "k.h < 2", "k.h < 1",
                                            "u.h < 0", "v.h < 5", "u.h < 0", "v.h < 7"};
    EngineRun alone = run_engine({"-I", "-M", "-G", "three.c"});
    ASSERT_EQ(alone.result, 0) << alone.output;
    EXPECT_EQ(include_rows_of("three.c"), expected);
    EngineRun run = run_engine({"-I", "-M", "-G", "-inctrace", "one.c", "two.c", "three.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    // three.c reads no header.
    for (const std::string &read : header_readings(run.output))
        EXPECT_NE(read.rfind("three.c:", 0), 0u) << read;
    EXPECT_EQ(include_rows_of("three.c"), expected);
}

// Units that include the same headers the same way share the lists below
// them. w.h (no guard) reads h.h twice, the second time standing for the
// first; two.c's lists are those of one.c, and three.c, which reads other
// headers first, then h.h, and four.c, which has k.h before w.h, still list
// their headers as each does alone.
TEST(FtreeReports, IncludeListsSharedBetweenUnitsAsReadAlone)
{
    FixedScratch scratch("");
    write_file("k.h", "#ifndef K_H\n#define K_H\n#define K(a) fk(a)\n#endif\n");
    write_file("h.h", "#include \"k.h\"\n#include \"m.h\"\n");
    write_file("m.h", "#define M(a) fm(a)\n");
    write_file("w.h", "#include \"h.h\"\n#include \"h.h\"\n");
    write_file("y.h", "#include \"y1.h\"\n#include \"y2.h\"\n#include \"y1.h\"\n#include \"y2.h\"\n");
    write_file("y1.h", "#define Y1 1\n");
    write_file("y2.h", "#define Y2 2\n");
    write_file("one.c", "#include \"w.h\"\nvoid f1(void) { K(1); M(1); }\n");
    write_file("two.c", "#include \"w.h\"\nvoid f2(void) { K(2); M(2); }\n");
    write_file("three.c", "#include \"y.h\"\n#include \"y.h\"\n#include \"h.h\"\nvoid f3(void) { K(3); }\n");
    write_file("four.c", "#include \"k.h\"\n#include \"w.h\"\n#include \"h.h\"\nvoid f4(void) { M(4); }\n");
    const char *units[] = {"one.c", "two.c", "three.c", "four.c"};
    std::map<std::string, std::vector<std::string>> alone;
    for (const char *unit : units) {
        EngineRun run = run_engine({"-I", "-M", "-G", unit});
        ASSERT_EQ(run.result, 0) << run.output;
        alone[unit] = include_rows_of(unit);
    }
    EXPECT_EQ(alone["one.c"], (std::vector<std::string>{"w.h < 0", "h.h < 1", "k.h < 2", "m.h < 2", "h.h < 1",
                                                        "k.h < 5", "m.h < 5"}));
    EngineRun run = run_engine({"-I", "-M", "-G", "one.c", "two.c", "three.c", "four.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    for (const char *unit : units)
        EXPECT_EQ(include_rows_of(unit), alone[unit]) << unit;
}

TEST(FtreeReports, AsciiFramesExpected)
{
    Case c{"c", "F", {"-m", "-F", "-c", "-Z"}};
    FixedScratch scratch(c.fixture);
    compare_expected("c_F.lst", run_list(c, scratch.path()));
}

// A function that calls nothing, with nothing at all to report.
TEST(FtreeReports, NoItemsFound)
{
    FixedScratch scratch("");
    write_file("empty.c", "int x;\n");
    EngineRun run = run_engine({"empty.c"});
    EXPECT_NE(run.output.find("no items found"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists("ZOK.LST"));
    // Also with "-time", which appends to the list, and a list named with "-o".
    EngineRun named = run_engine({"-time", "-onamed.lst", "empty.c"});
    EXPECT_NE(named.output.find("no items found"), std::string::npos) << named.output;
    EXPECT_FALSE(fs::exists("named.lst"));
}

// The four spellings of "inline" are dropped before a declaration is read;
// names that only begin or end like them are names.
TEST(FtreeReports, InlineWordsDroppedNamesLikeThemKept)
{
    FixedScratch scratch("");
    write_file("i.c", "inline int f1(void) { g1(); }\n"
                      "static _inline int f2(void) { g2(); }\n"
                      "static __inline int f3(void) { g3(); }\n"
                      "static __inline__ int f4(void) { g4(); }\n"
                      "int __inlined(void) { g5(); }\n"
                      "int _inline_(void) { g6(); }\n"
                      "int __i(void) { g7(); }\n"
                      "int inlines(void) { g8(); }\n"
                      "int __inline_x(void) { g9(); }\n");
    EngineRun run = run_engine({"i.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    std::string list = read_file("ZOK.LST");
    for (const char *line : {"int f1()  (9) <D> <i.c, 1>", "static int f2()  (11) <D> <i.c, 2>",
                             "static int f3()  (13) <D> <i.c, 3>", "static int f4()  (15) <D> <i.c, 4>",
                             "int __inlined()  (5) <D> <i.c, 5>", "int _inline_()  (7) <D> <i.c, 6>",
                             "int __i()  (1) <D> <i.c, 7>", "int inlines()  (17) <D> <i.c, 8>",
                             "int __inline_x()  (3) <D> <i.c, 9>"})
        EXPECT_NE(list.find(std::string("\n") + line + "\n"), std::string::npos) << line << "\n" << list;
    EXPECT_NE(list.find("NUMBER OF FUNCTION DEFINITIONS       :    9"), std::string::npos) << list;
}

// A layered graph: 40 layers of two functions, each calling both of the
// next layer, has 2^40 call paths. Every record is expanded once, so the
// list stays linear in the number of calls.
TEST(FtreeReports, LayeredGraphGivesLinearList)
{
    FixedScratch scratch("");
    const int layers = 40;
    std::string src;
    for (int l = layers; l >= 0; l--)
        for (int k = 0; k < 2; k++) {
            src += "void f" + std::to_string(l) + "_" + std::to_string(k) + "(void)\n{\n";
            if (l < layers)
                for (int j = 0; j < 2; j++)
                    src += "    f" + std::to_string(l + 1) + "_" + std::to_string(j) + "();\n";
            src += "}\n";
        }
    src += "int main(void)\n{\n    f0_0();\n    f0_1();\n    return 0;\n}\n";
    write_file("layers.c", src);
    EngineRun run = run_engine({"-m", "layers.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    std::string list = read_file("ZOK.LST");
    std::vector<std::string> section = tree_section(split_lines(list));
    // One line per call (2 per function of 40 layers, 2 from main) and the
    // root lines, separators and blank lines: linear in the calls.
    size_t calls = (size_t)layers * 2 * 2 + 2;
    EXPECT_LT(section.size(), 3 * calls) << section.size();
    EXPECT_EQ(list.find("...recursive call"), std::string::npos);
    check_cross_references(list, false);
    // The deepest function is reached through main at depth 41.
    EXPECT_NE(list.find("void f40_1()  (" ), std::string::npos);

    // "-NOREL" with "-dn": every path to depth n, exactly 2 + 4 + ... lines.
    for (int depth : {1, 2, 5, 10}) {
        EngineRun limited = run_engine({"-m", "-NOREL", "-d" + std::to_string(depth), "layers.c"});
        ASSERT_EQ(limited.result, 0);
        std::vector<std::string> lines = tree_section(split_lines(read_file("ZOK.LST")));
        // Lines of main's tree: 2^1 + ... + 2^depth child lines below it.
        size_t children = 0;
        bool in_main = false;
        for (const std::string &line : lines) {
            if (line.rfind("int main()", 0) == 0)
                in_main = true;
            else if (in_main && line.empty())
                break;
            else if (in_main && line.find("void f") != std::string::npos)
                children++;
        }
        EXPECT_EQ(children, (size_t(1) << (depth + 1)) - 2) << depth;
    }
}

// A call chain far deeper than a recursive walk's stack would allow.
TEST(FtreeReports, LongChainNoStackOverflow)
{
    FixedScratch scratch("");
    const int n = 12000;
    std::string src;
    for (int i = n; i >= 0; i--) {
        src += "void c" + std::to_string(i) + "(void) { ";
        if (i < n)
            src += "c" + std::to_string(i + 1) + "(); ";
        src += "}\n";
    }
    write_file("chain.c", src);
    EngineRun run = run_engine({"-W0", "-mc0", "-m", "chain.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    std::string list = read_file("ZOK.LST");
    EXPECT_NE(list.find("void c12000()  (12001)"), std::string::npos);
    EXPECT_NE(list.find("MAXIMUM CALL PATH DEPTH              : 12000"), std::string::npos);
}

}  // namespace
