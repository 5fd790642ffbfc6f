// The function tree's files for other tools, from zok runs over a small C
// project (tests/fixtures/ftree/ftree_exports): TAGS and CTAGS, the delimited
// tables, the metrics limits list, the petal files, VCG, GML, DOT and
// daVinci, and the critical call path of the main list. Whole files are
// compared with tests/expected/ftree/ftree_exports/ (scratch folder masked); the
// cases the formats hinge on are checked one by one besides.
//
// KAL_UPDATE_EXPECTED=1 writes the expected files instead of comparing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "ftree/exports.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> fixture_sources = {"graph.c", "crlf.c"};

std::string masked(const std::string &file, const ScratchDir &scratch)
{
    return mask_output(read_file(file), scratch.path().string(), "<scratch>");
}

EngineRun run_zok(std::vector<std::string> words, const std::vector<std::string> &sources = fixture_sources)
{
    words.insert(words.end(), sources.begin(), sources.end());
    return run_engine(words);
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

// The lines of a text that hold the part.
size_t count_lines_with(const std::string &text, const std::string &part)
{
    size_t n = 0;
    for (const std::string &line : split_lines(text))
        if (contains(line, part))
            n++;
    return n;
}

// The critical path section of a main list: from its title box to the next
// box.
std::string critical_section(const std::string &list)
{
    std::vector<std::string> lines = split_lines(list);
    std::string out;
    bool inside = false;
    for (size_t i = 0; i < lines.size(); i++) {
        if (contains(lines[i], "CRITICAL FUNCTION CALL PATH")) {
            inside = true;
            i++;
            continue;
        }
        if (inside && lines[i].rfind("╔", 0) == 0)
            break;
        if (inside)
            out += lines[i] + "\n";
    }
    return out;
}

TEST(FtreeExports, FilesMatchExpected)
{
    ScratchDir scratch("zokexp", "ftree_exports");
    // The limits in another order than the list writes them.
    EngineRun run = run_zok({"-TAGS", "-CTAGSctags", "-e", "-RATIONAL", "-VCG", "-GML", "-DOT", "-daVinci",
                             "-lbpfunc1", "-lcpfunc2", "-llpfunc5", "-lcpfile150", "-lfpfile3", "-lopfile20",
                             "-llpfile10", "-lbpfile1000"});
    ASSERT_EQ(run.result, 0) << run.output;
    for (const char *file : {"TAGS", "ctags", "ZOKITEMS.TXT", "ZOKFILES.TXT", "ZOKDIRS.TXT", "ZOKLIMIT.LST",
                             "ZOK.PTL", "ZOK_FSM.PTL", "ZOK.VCG", "ZOK.GML", "ZOK.DOT", "ZOK.daVinci"}) {
        SCOPED_TRACE(file);
        expect_matches_file(masked(file, scratch), fs::path("ftree_exports") / file);
    }
    EXPECT_TRUE(contains(run.output, "writing TAGS file TAGS\n")) << run.output;
    EXPECT_TRUE(contains(run.output, "writing CTAGS file ctags\n")) << run.output;
    EXPECT_TRUE(contains(run.output, "writing formatted output: ZOKITEMS.TXT, ZOKFILES.TXT, ZOKDIRS.TXT\n"))
        << run.output;

    // The "+" forms add the file and line to every label.
    run = run_zok({"-VCG+", "-GML+", "-DOT+", "-daVinci+"});
    ASSERT_EQ(run.result, 0) << run.output;
    for (const char *file : {"ZOK.VCG", "ZOK.GML", "ZOK.DOT", "ZOK.daVinci"}) {
        SCOPED_TRACE(file);
        expect_matches_file(masked(file, scratch), fs::path("ftree_exports") / (std::string(file) + "_plus"));
    }
}

TEST(FtreeExports, GraphEdgeCases)
{
    ScratchDir scratch("zokexp", "ftree_exports");
    EngineRun run = run_zok({"-RATIONAL", "-VCG", "-DOT", "-GML", "-daVinci"});
    ASSERT_EQ(run.result, 0) << run.output;
    std::string dot = read_file("ZOK.DOT"), vcg = read_file("ZOK.VCG"), gml = read_file("ZOK.GML");
    std::string davinci = read_file("ZOK.daVinci"), fsm = read_file("ZOK_FSM.PTL"), ptl = read_file("ZOK.PTL");

    auto dot_id = [&](const std::string &label) {
        std::smatch m;
        std::regex node("n(\\d+) \\[label = \"" + label + "\"\\];");
        EXPECT_TRUE(std::regex_search(dot, m, node)) << label;
        return m.size() > 1 ? m[1].str() : std::string("?");
    };
    // A function that only calls itself: an edge to itself, a daVinci edge to
    // its own node and a SelfTransView.
    std::string self = dot_id("static int self\\(\\)");
    EXPECT_TRUE(contains(dot, "n" + self + " -- n" + self + ";"));
    EXPECT_TRUE(contains(davinci, "l(\"edge " + self + "->" + self + "\", e(\"\", [], r(\"node " + self + "\")))"));
    EXPECT_TRUE(contains(vcg, "edge: { sourcename: \"" + self + "\" targetname: \"" + self + "\" }"));
    EXPECT_EQ(count_lines_with(fsm, "SelfTransView"), 1u);
    // Two functions calling each other: x_offset TRUE on both transitions,
    // and only on those.
    EXPECT_EQ(count_lines_with(fsm, "x_offset        TRUE"), 2u);
    // A callee called five times from one caller: one edge.
    std::string five = dot_id("int five\\(\\)"), twice = dot_id("int twice\\(\\)");
    EXPECT_EQ(count_lines_with(dot, "n" + five + " -- n" + twice + ";"), 1u);
    EXPECT_EQ(count_lines_with(gml, "source " + five), 1u);
    // A called function that is never defined is still a node.
    dot_id("int undefined_helper\\(\\)");
    EXPECT_TRUE(contains(vcg, "label: \"int undefined_helper()\""));
    // A return type ending in '*' is joined to the name without a blank.
    dot_id("char \\*name_of\\(\\)");
    // The macro TWICE and the function twice: one node in the graph files,
    // two items in the petal files.
    EXPECT_EQ(count_lines_with(dot, "[label = \"int twice()\"]"), 1u);
    EXPECT_EQ(count_lines_with(dot, "TWICE"), 0u);
    EXPECT_EQ(count_lines_with(ptl, "(object ClassView \"Class\" \"TWICE\""), 1u);
    EXPECT_EQ(count_lines_with(ptl, "(object ClassView \"Class\" \"twice\""), 1u);
    EXPECT_EQ(count_lines_with(fsm, "(object StateView \"TWICE\""), 1u);
    // Every node of the undirected DOT graph appears once.
    EXPECT_EQ(count_lines_with(dot, "[label = "), count_lines_with(vcg, "node: {"));
    EXPECT_EQ(count_lines_with(gml, "node ["), count_lines_with(vcg, "node: {"));
}

TEST(FtreeExports, TagFiles)
{
    ScratchDir scratch("zokexp", "ftree_exports");
    // A directory with capitals: tag paths keep their case.
    fs::create_directory("Sub");
    write_file("Sub/Mixed.c", "int Upper(void) { return 0; }\n");
    EngineRun run = run_zok({"-TAGS", "-CTAGSctags"}, {"graph.c", "Sub/Mixed.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    std::string tags = masked("TAGS", scratch), ctags = masked("ctags", scratch);
    EXPECT_TRUE(contains(tags, "Upper\t<scratch>/Sub/Mixed.c\t1\n")) << tags;
    // A definition at the start of a file.
    EXPECT_TRUE(contains(ctags, "first\t<scratch>/graph.c\t/^int first(void) { return 0; }$/\n")) << ctags;
    // A prototype and an undefined function get no tag; the macro alias of a
    // function gets a line of its own with the function's place.
    EXPECT_FALSE(contains(tags, "undefined_helper"));
    EXPECT_FALSE(contains(tags, "declared_only"));
    EXPECT_TRUE(contains(tags, "\ntwice\t<scratch>/graph.c\t21\n")) << tags;
    EXPECT_TRUE(contains(tags, "TWICE\t<scratch>/graph.c\t21\n")) << tags;
    // Editors binary-search the names in byte order: capitals first.
    for (const std::string &file : {tags, ctags}) {
        std::vector<std::string> names;
        for (const std::string &line : split_lines(file))
            if (!line.empty())
                names.push_back(line.substr(0, line.find('\t')));
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << file;
        EXPECT_EQ(names.front(), "TWICE") << file;
    }
    // "-CTAGS" together with "-P" is refused.
    run = run_zok({"-P", "-CTAGSnever"}, {"graph.c"});
    EXPECT_TRUE(contains(run.output, "option -CTAGS cannot work together with option -P, -CTAGS will be ignored"))
        << run.output;
    EXPECT_FALSE(fs::exists("never"));
}

// The search pattern cut from a source file around a definition's offset.
TEST(FtreeExports, CtagsPatterns)
{
    ScratchDir scratch("zokpat");
    const std::string hundred(100, 'x');
    const std::string thousand(1200, 'y');
    struct Case {
        const char *what;
        std::string text;
        size_t offset;
        std::string pattern;
    } cases[] = {
        {"start of file", "int f(void)\nint g;\n", 0, "/^int f(void)$/"},
        {"start of file, last line without its end", "int f(void)", 0, "/^int f(void)/"},
        {"line after another", "int a;\nint f(void)\n", 11, "/^int f(void)$/"},
        {"carriage return and line feed", "int a;\r\nint f(void)\r\nx\r\n", 12, "/^int f(void)$/"},
        {"carriage return only", "int a;\rint f(void)\rx\r", 11, "/^int f(void)$/"},
        {"line begins more than 100 before", "int a;\n" + hundred + "x f(void)\n", 7 + 102,
         "/" + std::string(99, 'x') + " f(void)$/"},
        {"line begins exactly 100 before", "int a;\n" + hundred + "f(void)\n", 7 + 100, "/^" + hundred + "f(void)$/"},
        {"line longer than 1000", "int f(void) " + thousand + "\n", 4, "/^int f(void) " + thousand.substr(0, 988) + "/"},
        {"slash, caret and backslash", "int f(int a) { return a / 2 ^ 1; } /* a\\b */\n", 4,
         "/^int f(int a) { return a \\/ 2 \\^ 1; } \\/* a\\\\b *\\/$/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file("src.c", c.text);
        std::string pattern;
        ASSERT_TRUE(ftree_ctags_pattern("src.c", (uint32_t)c.offset, pattern));
        EXPECT_EQ(pattern, c.pattern);
    }
    std::string pattern;
    EXPECT_FALSE(ftree_ctags_pattern("missing.c", 0, pattern));
}

TEST(FtreeExports, TablesAndLimits)
{
    ScratchDir scratch("zokexp", "ftree_exports");
    // "-N": no main list, but every export; a row for every function.
    EngineRun run = run_zok({"-N", "-e;", "-llpfunc1000", "-lcpfile0", "-TAGS"});
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_FALSE(fs::exists("ZOK.LST"));
    EXPECT_TRUE(fs::exists("TAGS"));
    std::string items = read_file("ZOKITEMS.TXT");
    EXPECT_EQ(split_lines(items)[0], "FUNCTION;TYPE;FILE;LINE;FBYTES;FCBYTES;FLINES;FUNCTIONS;FCTRLS;FBRACES");
    EXPECT_EQ(split_lines(read_file("ZOKFILES.TXT"))[0], "FILE;LINES;SIZE;COMMENT;LOC;FUNCTIONS;MULTIPLE");
    EXPECT_EQ(split_lines(read_file("ZOKDIRS.TXT"))[0],
              "DIRECTORY;FILES;SIZE;LINES;FUNCTIONS;CODE SIZE;CODE RATIO;LOC;LOC RATIO");
    EXPECT_TRUE(contains(items, "\nundefined_helper;int;" + scratch.path().string() + "/graph.c;41;0;0;0;0;0;0\n")) << items;
    EXPECT_TRUE(contains(items, "\nfive;int;"));
    // Only the limits given, each within its limit here.
    std::string limits = read_file("ZOKLIMIT.LST");
    EXPECT_EQ(count_lines_with(limits, "METRIC:"), 2u) << limits;
    EXPECT_TRUE(contains(limits, "All functions within given limit!\n"));
    EXPECT_TRUE(contains(limits, "All files within given limit!\n"));
    EXPECT_LT(limits.find("COMMENT PORTION PER FILE (limit: >= 0%)"), limits.find("LINES PER FUNCTION"));

    EXPECT_TRUE(contains(items, "\ndeclared_only;int;")) << items;

    // Without "-N", "-a" or "-V" only the functions expanded in a tree: not
    // the prototype that nothing calls.
    run = run_zok({"-e"});
    ASSERT_EQ(run.result, 0) << run.output;
    items = read_file("ZOKITEMS.TXT");
    EXPECT_TRUE(contains(items, "\nmain\tint\t"));
    EXPECT_TRUE(contains(items, "\nundefined_helper\tint\t"));
    EXPECT_FALSE(contains(items, "declared_only")) << items;
    run = run_zok({"-e", "-V"});
    EXPECT_TRUE(contains(read_file("ZOKITEMS.TXT"), "\ndeclared_only\tint\t"));

    // An empty file is never below a comment portion; "-lcpfile" caps at 100.
    write_file("empty.c", "");
    run = run_zok({"-lcpfile500"}, {"graph.c", "empty.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    limits = read_file("ZOKLIMIT.LST");
    EXPECT_TRUE(contains(limits, "COMMENT PORTION PER FILE (limit: >= 100%)")) << limits;
    EXPECT_TRUE(contains(limits, "graph.c : ")) << limits;
    EXPECT_FALSE(contains(limits, "empty.c")) << limits;
}

// An output that cannot be written is named with the system's text, the run
// goes on with the next one and ends with 1.
TEST(FtreeExports, UnwritableOutputs)
{
    ScratchDir scratch("zokexp", "ftree_exports");
    fs::create_directory("ZOK.DOT");
    fs::create_directory("ZOKFILES.TXT");
    EngineRun run = run_zok({"-DOT", "-GML", "-e", "-TAGSTAGS.d/none"});
    ASSERT_EQ(run.result, 1) << run.output;
    EXPECT_TRUE(contains(run.output, "error opening ZOK.DOT: is a directory")) << run.output;
    EXPECT_TRUE(contains(run.output, "error opening output file ZOKFILES.TXT: is a directory")) << run.output;
    EXPECT_TRUE(contains(run.output, "error opening TAGS.d/none: No such file or directory")) << run.output;
    EXPECT_TRUE(fs::exists("ZOK.GML"));
    EXPECT_TRUE(fs::exists("ZOKITEMS.TXT"));
    EXPECT_FALSE(fs::exists("ZOKDIRS.TXT"));
}

TEST(FtreeCriticalPath, FixtureMatchesExpected)
{
    ScratchDir scratch("zokexp", "ftree_exports");
    for (const char *option : {"-n", "-na"}) {
        SCOPED_TRACE(option);
        EngineRun run = run_zok({option});
        ASSERT_EQ(run.result, 0) << run.output;
        EXPECT_TRUE(contains(run.output, "writing critical function call path (option -n[a])\n"));
        expect_matches_file(critical_section(read_file("ZOK.LST")),
                            fs::path("ftree_exports") / (std::string("critical") + option + ".txt"));
    }
}

TEST(FtreeCriticalPath, Cases)
{
    ScratchDir scratch("zokcrit");
    struct Case {
        const char *what;
        const char *source;
        std::vector<std::string> options;
        std::string section;
    } cases[] = {
        {"no function makes calls", "void a(void) {}\nvoid b(void) {}\n", {"-n"}, ""},
        {"two callees of the deepest level, in call order",
         "void x(void) {}\nvoid b(void) { x(); }\nvoid a(void) { x(); }\n"
         "void top(void) { b(); a(); b(); }\n",
         {"-n"},
         "\n"
         "top()  (3) (NL 0)\n"
         " ├ b()  (2) (NL 1)\n"
         " │  └ x()  (4) (NL 2)\n"
         " │\n"
         " └ a()  (1) (NL 1)\n"
         "    └ x()  (NL 2)\n"
         "\n\n"},
        {"recursion on the path",
         "void r(int n) { if (n) r(n - 1); }\nvoid top(void) { r(1); }\n",
         {"-n"},
         "\n"
         "top()  (2) (NL 0)\n"
         " └ r()  (1) (NL 1)\n"
         "    └ r()  ...recursive call of (1) (NL 2)\n"
         "\n\n"},
    };
    // "-f": the trees give numbers to their roots only, in name order.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write_file("src.c", c.source);
        std::vector<std::string> words = c.options;
        words.push_back("-mnone");
        words.push_back("-f");
        words.push_back("src.c");
        EngineRun run = run_engine(words);
        ASSERT_EQ(run.result, 0) << run.output;
        std::string list = read_file("ZOK.LST");
        EXPECT_EQ(critical_section(list), c.section) << list;
        EXPECT_EQ(contains(list, "CRITICAL FUNCTION CALL PATH"), !c.section.empty());
    }

    // "-na": a function drawn on an earlier path is not started again; one
    // that is not on it is.
    write_file("src.c", "void leaf(void) {}\nvoid mid(void) { leaf(); }\nvoid top(void) { mid(); }\n"
                        "void other(void) { leaf(); }\n");
    EngineRun run = run_engine({"-na", "-mnone", "-f", "src.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    std::string section = critical_section(read_file("ZOK.LST"));
    EXPECT_EQ(section, "\n"
                       "top()  (4) (NL 0)\n"
                       " └ mid()  (2) (NL 1)\n"
                       "    └ leaf()  (1) (NL 2)\n"
                       "\n"
                       "other()  (3) (NL 0)\n"
                       " └ leaf()  (NL 1)\n"
                       "\n\n");
}

}  // namespace
