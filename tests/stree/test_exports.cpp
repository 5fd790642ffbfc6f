// The graph and model exports of an engine run over a small C++ project,
// compared whole with the expected files under tests/expected/stree/exports/: the
// four Rational Rose petal files, and the VCG, GML, DOT and daVinci files
// plain, with the file and line ("+") and with the members ("*"). Names with
// quotes and backslashes must come out escaped in every label.
//
// KAL_UPDATE_EXPECTED=1 writes the expected files instead of comparing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/files.h"
#include "stree/settings.h"
#include "stree/exports.h"
#include "stree/model.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

void compare(const std::string &actual, const std::string &expected_name)
{
    expect_matches_file(actual, fs::path("exports") / expected_name);
}

// Runs the engine over a fresh copy of the project with the extra words.
EngineRun run_project(const std::vector<std::string> &extra, int result = 0)
{
    fs::path fixture = test_source_dir() / "fixtures" / "stree/exports";
    for (const auto &file : fs::directory_iterator(fixture))
        fs::copy(file.path(), fs::current_path() / file.path().filename());
    std::vector<std::string> words = extra;
    words.insert(words.end(), {"-C++", "-I", "scene.cpp"});
    EngineRun run = run_engine(words);
    EXPECT_EQ(run.result, result) << run.output;
    return run;
}

TEST(RoseExports, FourPetalFiles)
{
    ScratchDir dir;
    EngineRun run = run_project({"-RATIONAL"});
    for (const char *name : {"ZEB.PTL", "ZEB_FSM.PTL", "ZEBCLASS.PTL", "ZEBCLFSM.PTL"}) {
        ASSERT_TRUE(fs::exists(name)) << name << "\n" << run.output;
        compare(read_file(name), name);
    }
    EXPECT_NE(run.output.find("writing callgraph file ZEB.PTL for Rational Rose CLASS diagram\n"), std::string::npos);
    EXPECT_NE(run.output.find("writing class callgraph file ZEBCLFSM.PTL for Rational Rose FSM diagram\n"),
              std::string::npos);
}

// Without any inheritance the two class files hold only their fixed lines.
TEST(RoseExports, NoInheritanceGivesFixedLines)
{
    ScratchDir dir;
    write_file("plain.c", "struct pair { int a; int b; };\n");
    EngineRun run = run_engine({"-RATIONAL", "plain.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_EQ(read_file("ZEBCLASS.PTL"),
              "(object Petal version 35)\n\n"
              "(object Class_Category \"class\"\n"
              "    exportControl       \"public\"\n"
              "    logical_models      (list unit_reference_list)\n"
              "    logical_presentations       (list unit_reference_list\n"
              "        (object ClassDiagram \"Main\"\n"
              "        title           \"\"\n"
              "        zoom            100\n"
              "        max_height      28350\n"
              "        max_width       21600\n"
              "        origin_x        0\n"
              "        origin_y        0\n"
              "        items           (list diagram_item_list))))\n");
    EXPECT_EQ(read_file("ZEBCLFSM.PTL"),
              "(object Petal version 35)\n\n"
              "(object Class \"CallGraph\"\n"
              "    statemachine        (object State_Machine\n"
              "        states          (list States))\n"
              "    statediagram        (object State_Diagram \"\"\n"
              "        title           \"\"\n"
              "        zoom            100\n"
              "        max_height      28350\n"
              "        max_width       21600\n"
              "        origin_x        0\n"
              "        origin_y        0\n"
              "        items           (list diagram_item_list)))\n");
}

struct GraphCase {
    const char *option;     // option word
    const char *file;       // file it writes
    const char *expected;   // expected file
    const char *progress;   // progress line
};

const GraphCase graph_cases[] = {
    {"-VCG", "ZEB.VCG", "plain.vcg", "writing VCG output file ZEB.VCG\n"},
    {"-VCG+", "ZEB.VCG", "plus.vcg", nullptr},
    {"-VCG*", "ZEB.VCG", "star.vcg", nullptr},
    {"-GML", "ZEB.GML", "plain.gml", "writing GML output file ZEB.GML\n"},
    {"-GML+", "ZEB.GML", "plus.gml", nullptr},
    {"-GML*", "ZEB.GML", "star.gml", nullptr},
    {"-DOT", "ZEB.DOT", "plain.dot", "writing DOT output file ZEB.DOT\n"},
    {"-DOT+", "ZEB.DOT", "plus.dot", nullptr},
    {"-DOT*", "ZEB.DOT", "star.dot", nullptr},
    {"-daVinci", "ZEB.daVinci", "plain.daVinci", "writing daVinci output file ZEB.daVinci\n"},
    {"-daVinci+", "ZEB.daVinci", "plus.daVinci", nullptr},
    {"-daVinci*", "ZEB.daVinci", "star.daVinci", nullptr},
    {"-DOTmine.dot", "mine.dot", "plain.dot", "writing DOT output file mine.dot\n"},
};

TEST(GraphExports, EachFormatAndLabelOption)
{
    for (const GraphCase &c : graph_cases) {
        SCOPED_TRACE(c.option);
        ScratchDir dir;
        EngineRun run = run_project({c.option});
        ASSERT_TRUE(fs::exists(c.file)) << run.output;
        compare(read_file(c.file), c.expected);
        if (c.progress) {
            EXPECT_NE(run.output.find(c.progress), std::string::npos) << run.output;
        }
    }
}

// A file name with a quote shows up in the "+" labels of every format
// escaped, so that the label string does not end early.
TEST(GraphExports, QuotedFileNameEscaped)
{
    ScratchDir dir;
    write_file("odd\"name.h", "struct Pair { int a; int b; };\nstruct Holder { struct Pair p; };\n");
    EngineRun run = run_engine({"-VCG+", "-GML+", "-DOT+", "-daVinci+", "-C++", "odd\"name.h"});
    ASSERT_EQ(run.result, 0) << run.output;
    compare(read_file("ZEB.VCG"), "escaped.vcg");
    compare(read_file("ZEB.GML"), "escaped.gml");
    compare(read_file("ZEB.DOT"), "escaped.dot");
    compare(read_file("ZEB.daVinci"), "escaped.daVinci");
}

// Names with quotes and backslashes (the scanner never makes such a name,
// but a label must not end early whatever it holds) come out escaped in the
// node of each format.
TEST(GraphExports, NodeLabelsEscapeQuotesAndBackslashes)
{
    FileRecord file{};
    char file_name[] = "a\\b\".h";
    file.name = file_name;
    TypeEntry member_type{};
    TypeDefinition member_definition{};
    char member_type_name[] = "q\"t";
    member_type.name = member_type_name;
    member_type.definition = &member_definition;
    member_definition.id = 2;
    TypeMember member{};
    member.name = "m\\";
    member.member_type = &member_type;
    TypeDefinition definition{};
    definition.id = 1;
    definition.file = &file;
    definition.line = 7;
    definition.members = &member;
    TypeEntry entry{};
    char name[] = "say \"hi\" \\ bye";
    entry.name = name;
    entry.definition = &definition;

    struct Case {
        void (*write)(TypeEntry *, FILE *);
        uint32_t options;
        const char *expected;
    };
    const Case cases[] = {
        {vcg_write_node, OPT_VCG_PLUS | OPT_VCG_STAR,
         "node: { title: \"1\" label: \"say \\\"hi\\\" \\\\ bye\\n\\f01<a\\\\b\\\".h,7>\\f10"
         "\\nq\\\"t m\\\\\" }\n"},
        {gml_write_node, OPT_GML_PLUS | OPT_GML_STAR,
         "node [\nid 1\nlabel \"say &quot;hi&quot; \\\\ bye\n<a\\\\b&quot;.h,7>\\\nq&quot;t m\\\\\"\n"
         "graphics [\nx 100.0000\ny 100.000\nw 50.0000\nh 16.0000\ntype \"rectangle\"\n]\n]\n"},
        {dot_write_node, OPT_DOT_PLUS | OPT_DOT_STAR,
         "n1 [label = \"say \\\"hi\\\" \\\\ bye\\n<a\\\\b\\\".h,7>\\nq\\\"t m\\\\\"];\n"},
        {davinci_write_node, OPT_DAVINCI_PLUS | OPT_DAVINCI_STAR,
         "\n  l(\"node 1\", n(\"\", [a(\"COLOR\", \"#00ffff\"), a(\"OBJECT\", \"say \\\"hi\\\" \\\\ bye"
         "\\n<a\\\\b\\\".h,7>\\nq\\\"t m\\\\\")],\n    [\n      l(\"edge 1->2\", e(\"\", [], r(\"node 2\")))\n    ]\n  ))"},
    };
    const uint32_t saved = option_word_c;
    for (const Case &c : cases) {
        option_word_c = c.options;
        exports_reset_state();
        char *text = nullptr;
        size_t size = 0;
        FILE *stream = open_memstream(&text, &size);
        ASSERT_NE(stream, nullptr);
        c.write(&entry, stream);
        fclose(stream);
        EXPECT_EQ(std::string(text, size), c.expected);
        free(text);
    }
    option_word_c = saved;
}

// An export that cannot be opened is skipped with a message naming what the
// name is; the others are still written and the run ends with 1.
TEST(GraphExports, UnopenableFileSkipped)
{
    ScratchDir dir;
    fs::create_directory("blocked.dot");
    EngineRun run = run_project({"-DOTblocked.dot", "-GML"}, 1);
    EXPECT_NE(run.output.find("error opening blocked.dot: is a directory\n"), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_directory("blocked.dot"));
    EXPECT_TRUE(fs::exists("ZEB.GML"));
}

} // namespace
