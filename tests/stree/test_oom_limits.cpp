// Object-oriented metrics and inheritance reports ("-b", "-oom") and the
// metrics-limits list ("-l...") of the structure tree, end to end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/files.h"
#include "stree/model.h"
#include "stree/reports.h"
#include "stree/settings.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

std::string masked(const ScratchDir &dir, const std::string &text)
{
    return mask_output(text, dir.path().string(), "SCRATCH");
}

// ---- class reports ----

TEST(ClassReports, InheritanceGraphRelationshipsAndMetricsFiles)
{
    for (bool ascii : {false, true}) {
        SCOPED_TRACE(ascii ? "-F" : "line characters");
        ScratchDir dir("oomrun", "stree/oom");
        std::vector<std::string> words = {"-C++", "-b", "-oom", "-x", "classes.hpp"};
        if (ascii)
            words.insert(words.begin(), "-F");
        EngineRun run = run_engine(words);
        ASSERT_EQ(run.result, 0) << run.output;
        std::string suffix = ascii ? "_F" : "";
        expect_matches_file(masked(dir, read_file("ZEB.LST")), "stree/oom/ZEB" + suffix + ".LST");
        expect_matches_file(read_file("ZEBOOM.TXT"), "stree/oom/ZEBOOM" + suffix + ".TXT");
    }
}

TEST(ClassReports, WithoutClassesOnlySystemSections)
{
    ScratchDir dir("oomrun", "stree/oom");
    EngineRun run = run_engine({"-C++", "-b", "-oom", "plain.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    std::string oom = read_file("ZEBOOM.TXT");
    EXPECT_EQ(oom.find("CLASS NAME"), std::string::npos);
    for (const char *heading : {"\nSystem Level Metrics\n", "\nDerived System Level Metrics\n",
                                "\nAverage Class External Metrics\n", "\nAverage Class Internal Metrics\n"})
        EXPECT_NE(oom.find(heading), std::string::npos) << heading;
    EXPECT_NE(oom.find("DSC:           0\n"), std::string::npos);
    EXPECT_NE(oom.find("NPM:       0.000\n"), std::string::npos);
    // No inheritance: the graph has no title and the list no entry.
    EXPECT_EQ(read_file("ZEB.LST").find("INHERITANCE GRAPH"), std::string::npos);
}

// The rows of ZEBOOM.TXT: class name -> column -> text of the value.
std::map<std::string, std::map<std::string, std::string>> oom_rows(const std::string &text)
{
    std::map<std::string, std::map<std::string, std::string>> rows;
    std::vector<std::string> columns;
    for (const std::string &line : split_lines(text)) {
        if (line.rfind("CLASS NAME", 0) == 0) {
            std::istringstream words(line.substr(50));
            std::string w;
            while (words >> w)
                columns.push_back(w.back() == ',' ? w.substr(0, w.size() - 1) : w);
            continue;
        }
        size_t colon = line.find(": ");
        if (columns.empty() || line.size() < 52 || colon != 50)
            continue;
        std::string name = line.substr(0, 50);
        name.erase(name.find_last_not_of(' ') + 1);
        std::istringstream values(line.substr(52));
        std::string v;
        for (size_t k = 0; k < columns.size() && values >> v; ++k)
            rows[name][columns[k]] = v.back() == ',' ? v.substr(0, v.size() - 1) : v;
    }
    return rows;
}

// The values follow from the definitions of the metrics applied by hand to
// classes.hpp (methods: names ending "()", "() const"; access bits of the
// members; the bases' members for MFA and MAA).
TEST(ClassReports, MetricsFollowTheirDefinitions)
{
    ScratchDir dir("oomrun", "stree/oom");
    EngineRun run = run_engine({"-C++", "-oom", "-N", "classes.hpp"});
    ASSERT_EQ(run.result, 0) << run.output;
    auto rows = oom_rows(read_file("ZEBOOM.TXT"));
    struct Expect {
        const char *cls, *column, *value;
    };
    const Expect expected[] = {
        // Shape: 5 methods (Shape(), area, id, operator==, reset), 4 public,
        // 1 private; 3 attributes: origin (protected, a struct), flags
        // (protected), *name (private, a pointer). Parameters 0+0+0+1+2.
        {"class Shape", "NOM", "5"}, {"class Shape", "CIS", "4"}, {"class Shape", "NOPrivM", "1"},
        {"class Shape", "NOD", "3"}, {"class Shape", "NAD", "1"}, {"class Shape", "NRA", "1"},
        {"class Shape", "NProtA", "2"}, {"class Shape", "NPrivA", "1"}, {"class Shape", "NOOperM", "1"},
        {"class Shape", "NOI", "1"}, {"class Shape", "NOP", "1"}, {"class Shape", "NPM", "0.600"},
        {"class Shape", "OAM", "0.800"}, {"class Shape", "DAM", "1.000"},
        // Circle, Square derive from Shape (Holder is a struct: a user, not a
        // subclass measured, but still a derived class).
        {"class Shape", "NOC", "3"}, {"class Shape", "DOI", "0"}, {"class Shape", "NOA", "0"},
        // Circle: bases Shape and Hidden; base methods 5 + 2, accessible 4;
        // base attributes 3 over own attributes radius, *parent.
        {"class Circle", "NOA", "2"}, {"class Circle", "MFA", "1.750"}, {"class Circle", "MAA", "1.500"},
        {"class Circle", "DOI", "1"}, {"class Circle", "NOC", "1"}, {"class Circle", "DAC", "1"},
        {"class Circle", "NRA", "1"},
        // Ring under Circle under Shape; MFA of Circle's one public method.
        {"class Ring", "DOI", "2"}, {"class Ring", "MFA", "1.000"}, {"class Ring", "MAA", "2.000"},
        // Hidden: only private methods; a base of Circle.
        {"class Hidden", "NOPrivM", "2"}, {"class Hidden", "CIS", "0"}, {"class Hidden", "NOC", "1"},
        // Square's base Shape: MFA 5 / 4.
        {"class Square", "MFA", "1.250"}, {"class Square", "NPM", "2.000"},
        // Tools: only methods.
        {"class Tools", "NOD", "0"}, {"class Tools", "DAM", "0.000"}, {"class Tools", "MAA", "0.000"},
        {"class Tools", "NPM", "2.000"},
        // Alone: no bases, no derived classes; two class types among three
        // members (Tools twice), all private; used by nobody.
        {"class Alone", "DOI", "0"}, {"class Alone", "NOC", "0"}, {"class Alone", "NOA", "0"},
        {"class Alone", "DAC", "2"}, {"class Alone", "NAD", "3"}, {"class Alone", "CEC", "0"},
        // Loop derives from itself: base depth 3 through the cycle mark.
        {"class Loop", "NOA", "1"}, {"class Loop", "DOI", "2"},
    };
    for (const Expect &e : expected)
        EXPECT_EQ(rows[e.cls][e.column], e.value) << e.cls << " " << e.column;
    // Not measured: the struct with the class bit.
    EXPECT_EQ(rows.count("struct Holder"), 0u);
    std::string oom = read_file("ZEBOOM.TXT");
    // 8 classes: Hidden, Shape, Tools, Alone without bases (Hidden and Shape
    // with derived classes); Circle two bases; Ring, Square, Loop one.
    EXPECT_NE(oom.find("DSC:           8\nNOH:           2\nNIC:           2\nNSI:           3\nNMI:           1\n"),
              std::string::npos);
    // Parameters 3 + 0 + 1 + 4 + 2 (Shape, Circle, Hidden, Tools, Square)
    // over 5 + 1 + 2 + 2 + 1 methods.
    EXPECT_NE(oom.find("NPM:       0.909\n"), std::string::npos);
}

TEST(ClassReports, SystemParametersPerMethodIsAMeanOverAllMethods)
{
    ScratchDir dir("oomrun");
    write_file("two.hpp",
               "class A { public: void f(int, int); void g(int, int); };\n"
               "class B { public: void f(int, int, int, int); void g(); };\n");
    ASSERT_EQ(run_engine({"-C++", "-oom", "-N", "two.hpp"}).result, 0);
    EXPECT_NE(read_file("ZEBOOM.TXT").find("NPM:       2.000\n"), std::string::npos);
}

TEST(ClassReports, MetricsFileThatCannotBeOpened)
{
    ScratchDir dir("oomrun", "stree/oom");
    fs::create_directory("ZEBOOM.TXT");
    EngineRun run = run_engine({"-C++", "-oom", "classes.hpp"});
    EXPECT_NE(run.output.find("error opening ZEBOOM.TXT: "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("writing file information"), std::string::npos);
}

// ---- metrics-limits list ----

// The list in short form: "[box title]" and each other non-empty line, with
// the scratch folder left out of the paths.
std::string limits_summary(const ScratchDir &dir)
{
    std::string text = replace_all(read_file("ZEBLIMIT.LST"), dir.path().string() + "/", "");
    std::regex title("║ *(.*?) *║");
    std::string out;
    for (const std::string &line : split_lines(text)) {
        std::smatch m;
        if (std::regex_search(line, m, title))
            out += "[" + m[1].str() + "] ";
        else if (!line.empty() && line.find("═") == std::string::npos)
            out += line + " | ";
    }
    return out;
}

std::string sized_file(size_t size, size_t comment, const std::string &type)
{
    std::string code = "struct " + type + " { int x; };";
    std::string text = comment ? "/*" + std::string(comment - 4, 'c') + "*/\n" : "";
    text += code;
    text += std::string(size - text.size() - 1, ' ') + "\n";
    return text;
}

TEST(LimitsList, EdgeCases)
{
    struct Case {
        const char *what;
        std::vector<std::string> options;
        const char *expected;
    };
    const Case cases[] = {
        {"bytes at the limit and one over", {"-lbpfile1000"},
         "[METRIC: BYTES PER FILE (limit: <= 1000)] s1001.c : 1001 bytes | "},
        {"bytes: nobody over", {"-lbpfile1001"},
         "[METRIC: BYTES PER FILE (limit: <= 1001)] All files within given limit! | "},
        {"comment portion below 20", {"-lcpfile20"},
         "[METRIC: COMMENT PORTION PER FILE (limit: >= 20%)] c150.c : 15.00% | pair.c : 0.00% | "
         "s1000.c : 0.00% | s1001.c : 0.00% | "},
        {"comment limit 250 is 100", {"-lcpfile250"},
         "[METRIC: COMMENT PORTION PER FILE (limit: >= 100%)] c150.c : 15.00% | c200.c : 20.00% | "
         "pair.c : 0.00% | s1000.c : 0.00% | s1001.c : 0.00% | "},
        {"negative comment limit is 0", {"-lcpfile-3"},
         "[METRIC: COMMENT PORTION PER FILE (limit: >= 0%)] All files within given limit! | "},
        {"negative bytes limit lists nothing", {"-lbpfile-5"},
         "[METRIC: BYTES PER FILE (limit: <= 4294967291)] All files within given limit! | "},
        {"a limit of -1 writes an empty list", {"-lbpfile-1"}, ""},
        {"types per file", {"-ltpfile1"},
         "[METRIC: DATA TYPES PER FILE (limit: <= 1)] pair.c : 2 data types | "},
        {"lines and LOC", {"-llpfile2", "-lopfile1"},
         "[METRIC: LINES PER FILE (limit: <= 2)] c150.c : 3 lines | c200.c : 3 lines | pair.c : 3 lines | "
         "[METRIC: LOC (LINES OF CODE) PER FILE (limit: <= 1)] pair.c : 2 LOC | "},
        {"a shared definition is judged once, under its first name", {"-leptype1"},
         "[METRIC: ELEMENTS PER DATA TYPE (limit: <= 1)] PAIR : 2 elements, <pair.c, 1> | "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir("limits");
        write_file("s1000.c", sized_file(1000, 0, "s1"));
        write_file("s1001.c", sized_file(1001, 0, "s2"));
        write_file("c150.c", sized_file(1000, 150, "c1"));
        write_file("c200.c", sized_file(1000, 200, "c2"));
        write_file("empty.c", "");
        write_file("pair.c", "typedef struct pair { int a; int b; } PAIR;\nstruct solo { int a; };\n");
        std::vector<std::string> words = c.options;
        words.push_back("-N");
        for (const char *f : {"c150.c", "c200.c", "empty.c", "pair.c", "s1000.c", "s1001.c"})
            words.push_back(f);
        EngineRun run = run_engine(words);
        ASSERT_EQ(run.result, 0) << run.output;
        ASSERT_TRUE(fs::exists("ZEBLIMIT.LST")) << run.output;
        EXPECT_EQ(limits_summary(dir), c.expected);
    }
}

TEST(LimitsList, PreprocessedRunsJudgeOnlyScannedFilesForComments)
{
    for (bool preprocess : {false, true}) {
        SCOPED_TRACE(preprocess ? "-P" : "no -P");
        ScratchDir dir("limits");
        write_file("inc.h", "struct in { int a; };\n");
        write_file("main.c", "/* a comment of some length */\n#include \"inc.h\"\nstruct out { int b; };\n");
        std::vector<std::string> words = {"-lcpfile90", "-N", "-I.", "main.c"};
        if (preprocess)
            words.insert(words.begin(), "-P");
        EngineRun run = run_engine(words);
        ASSERT_EQ(run.result, 0) << run.output;
        std::string summary = limits_summary(dir);
        EXPECT_NE(summary.find("main.c : "), std::string::npos) << summary;
        EXPECT_EQ(summary.find("inc.h : 0.00%") != std::string::npos, !preprocess) << summary;
    }
}

TEST(LimitsList, EmptyFileTableGivesSectionsWithoutTitles)
{
    ScratchDir dir("limits");
    FileRecord *saved_files = file_table;
    uint32_t saved_count = type_entry_count;
    file_table = nullptr;
    type_entry_count = 0;
    limit_bytes_per_file = 10;
    limit_comment_percent = 5;
    stree_write_limits_list(nullptr);
    limit_bytes_per_file = limit_comment_percent = -1;
    file_table = saved_files;
    type_entry_count = saved_count;
    EXPECT_EQ(read_file("ZEBLIMIT.LST"),
              "All files within given limit!\n\n\nAll files within given limit!\n\n\n");
}

// All six limits over real headers (followed without preprocessing): every
// file listed in the size or line section is over its limit by its real size
// and line count, and every scanned file that is over is listed.
TEST(LimitsList, SystemHeaders)
{
    std::vector<std::string> words = {"-e", "-N", "-lbpfile20000", "-llpfile400", "-lopfile300",
                                      "-ltpfile8", "-lcpfile40", "-leptype12"};
    for (const char *d : {"/usr/include", "/usr/include/x86_64-linux-gnu",
                          "/usr/lib/gcc/x86_64-linux-gnu/12/include"})
        if (fs::exists(d))
            words.push_back(std::string("-I") + d);
    if (!fs::exists("/usr/include/stdio.h"))
        GTEST_SKIP() << "no system headers";
    ScratchDir dir("limits");
    write_file("sys.c", "#include <stdio.h>\n#include <stdlib.h>\n#include <time.h>\n#include <string.h>\n");
    words.push_back("sys.c");
    EngineRun run = run_engine(words);
    ASSERT_EQ(run.result, 0) << run.output;
    std::string list = read_file("ZEBLIMIT.LST");
    for (const char *title : {"BYTES PER FILE (limit: <= 20000)", "LINES PER FILE (limit: <= 400)",
                              "LOC (LINES OF CODE) PER FILE (limit: <= 300)",
                              "DATA TYPES PER FILE (limit: <= 8)",
                              "COMMENT PORTION PER FILE (limit: >= 40%)",
                              "ELEMENTS PER DATA TYPE (limit: <= 12)"})
        EXPECT_NE(list.find(title), std::string::npos) << title;
    // Real sizes and line counts of the files the tables name.
    std::map<std::string, std::pair<uintmax_t, size_t>> real;
    for (const std::string &line : split_lines(read_file("ZEBFILES.TXT"))) {
        std::string path = line.substr(0, line.find('\t'));
        if (path == "FILE" || path.empty() || !fs::exists(path))
            continue;
        std::ifstream in(path, std::ios::binary);
        std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The line counter starts at 1: the line behind the last line break
        // counts too.
        size_t lines = std::count(content.begin(), content.end(), '\n') + 1;
        real[path] = {fs::file_size(path), lines};
    }
    ASSERT_GT(real.size(), 10u);
    for (const auto &[path, figures] : real) {
        bool bytes_listed = list.find(path + " : " + std::to_string(figures.first) + " bytes\n") != std::string::npos;
        EXPECT_EQ(bytes_listed, figures.first > 20000) << path;
        bool lines_listed = list.find(path + " : " + std::to_string(figures.second) + " lines\n") != std::string::npos;
        EXPECT_EQ(lines_listed, figures.second > 400) << path;
    }
    EXPECT_NE(list.find(" elements, <"), std::string::npos);
}

} // namespace
