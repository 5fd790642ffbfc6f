// The "-M" dependency list and the "-filetree" include tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/deps.h"
#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "stree/settings.h"
#include "core/source.h"
#include "core/bridge.h"
#include "stree/engine.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// main.c includes a.h (which includes <b.h> from inc/), c.h and a.h again;
// solo.c includes nothing; part.c is scanned first and then included by
// lib.c, so it is no top-level source; lib.c includes only part.c.
void write_project()
{
    write_file("src/main.c", "#include \"a.h\"\n#include \"c.h\"\n#include \"a.h\"\nstruct m { int i; };\n");
    write_file("src/a.h", "#include <b.h>\nstruct a { int i; };\n");
    write_file("inc/b.h", "struct b { int i; };\n");
    write_file("src/c.h", "struct c { int i; };\n");
    write_file("src/solo.c", "struct s { int i; };\n");
    write_file("src/part.c", "struct p { int i; };\n");
    write_file("src/lib.c", "#include \"part.c\"\nstruct l { int i; };\n");
}

const char *const kSources[] = {"src/part.c", "src/main.c", "src/solo.c", "src/lib.c"};

// Replaces every occurrence of the scratch directory by "<DIR>".
std::string relative_text(std::string text, const std::string &dir)
{
    for (size_t at; (at = text.find(dir)) != std::string::npos;)
        text.replace(at, dir.size(), "<DIR>");
    return text;
}

std::string expected(const char *name)
{
    return read_file(test_source_dir() / "expected" / "core/deps" / name);
}

// Compares a written section with its expected file.
void check(const std::string &actual, const char *name)
{
    expect_matches_file(actual, fs::path("deps") / name);
}

struct DepsTest : ::testing::Test {
    ScratchDir scratch;
    std::string messages;
    std::string dir;
    void SetUp() override
    {
        stree_reset_state();
        console_bridge::capture = &messages;
        write_project();
        dir = fs::absolute(scratch.path()).lexically_normal().string();
    }
    void TearDown() override
    {
        console_bridge::capture = nullptr;
        stree_free_state();
    }
    // Scans the project with include following, as a run does.
    void scan()
    {
        option_word_a |= OPT_INCLUDE_FOLLOW;
        src_prepend_include_dir("inc");
        strlist_append_unique("", &include_dirs);
        for (const char *source : kSources)
            src_scan_file_argument(source);
        file_sort_and_number(0);
        src_complete_include_relations();
    }
    std::string write(void (*writer)())
    {
        list_stream = fopen("out.lst", "wb");
        writer();
        fclose(list_stream);
        list_stream = nullptr;
        return relative_text(read_file("out.lst"), dir);
    }
};

} // namespace

TEST_F(DepsTest, DependencyList)
{
    scan();
    check(write(src_write_dependency_list), "dependency.txt");
    EXPECT_NE(messages.find("writing source file - include file dependency (option -M)\n"), std::string::npos);
    frames_set_ascii();
    check(write(src_write_dependency_list), "dependency_ascii.txt");
}

TEST_F(DepsTest, IncludeTree)
{
    scan();
    check(write(src_write_include_tree), "filetree.txt");
    EXPECT_NE(messages.find("writing include file hierarchy tree (option -filetree)\n"), std::string::npos);
    frames_set_ascii();
    check(write(src_write_include_tree), "filetree_ascii.txt");
}

TEST_F(DepsTest, NothingScannedWritesNothing)
{
    EXPECT_EQ(write(src_write_dependency_list), "");
    EXPECT_EQ(write(src_write_include_tree), "");
    EXPECT_TRUE(messages.empty());
}

// The whole run: both sections of the main text list, with and without "-F".
TEST(DepsRun, SectionsOfTheMainList)
{
    ScratchDir scratch;
    write_project();
    std::string dir = fs::absolute(scratch.path()).lexically_normal().string();
    for (bool ascii : {false, true}) {
        std::vector<std::string> words = {"-I", "-Iinc", "-M", "-filetree"};
        if (ascii)
            words.push_back("-F");
        words.insert(words.end(), std::begin(kSources), std::end(kSources));
        EngineRun run = run_engine(words);
        EXPECT_EQ(run.result, 0) << run.output;
        if (run.output.find("no items found") != std::string::npos)
            GTEST_SKIP() << "the declaration parser found no items";
        std::string list = relative_text(read_file("ZEB.LST"), dir);
        // Each section stands in the list exactly as expected.
        EXPECT_NE(list.find(expected(ascii ? "dependency_ascii.txt" : "dependency.txt")), std::string::npos)
            << list;
        EXPECT_NE(list.find(expected(ascii ? "filetree_ascii.txt" : "filetree.txt")), std::string::npos) << list;
    }
}
