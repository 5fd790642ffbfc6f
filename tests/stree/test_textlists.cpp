// Formatted text lists ("-e") and the byte-offset program ("-O") of engine
// runs over a small C project, compared whole with the expected files under
// tests/expected/stree/textlists/.
//
// KAL_UPDATE_EXPECTED=1 writes the expected files instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

struct Case {
    const char *name;
    std::vector<std::string> options;
    std::vector<std::string> files;   // written files compared
};

class TextLists : public ::testing::TestWithParam<Case> {};

TEST_P(TextLists, FilesMatchExpected)
{
    const Case &c = GetParam();
    ScratchDir dir;
    fs::copy(test_source_dir() / "fixtures" / "stree/textlists", dir.path(), fs::copy_options::recursive);
    std::string scratch = fs::current_path().string();
    std::vector<std::string> words = {"-I"};
    words.insert(words.end(), c.options.begin(), c.options.end());
    words.push_back("main.c");
    words.push_back("empty/empty.c");
    EngineRun run = run_engine(words);
    ASSERT_EQ(run.result, 0) << run.output;
    for (const std::string &file : c.files) {
        ASSERT_TRUE(fs::exists(file)) << file << " not written\n" << run.output;
        expect_matches_file(mask_output(read_file(file), scratch, "<DIR>"),
                            fs::path("textlists") / (std::string(c.name) + "." + file));
    }
}

const Case cases[] = {
    {"tab", {"-e"}, {"ZEBITEMS.TXT", "ZEBFILES.TXT", "ZEBDIRS.TXT"}},
    {"semicolon", {"-e;"}, {"ZEBITEMS.TXT", "ZEBFILES.TXT", "ZEBDIRS.TXT"}},
    {"grid", {"-Ostruct grid"}, {"ZEB_OFFS.C"}},
    {"union", {"-Ounion number", "-Onosuch", "-Oenum mode"}, {"ZEB_OFFS.C"}},
    {"all", {"-O+"}, {"ZEB_OFFS.C"}},
    {"grid_plus", {"-O+", "-Ostruct grid"}, {"ZEB_OFFS.C"}},
    {"none_valid", {"-Onosuch"}, {"ZEB_OFFS.C"}},
    {"cplusplus", {"-C++", "-Ostruct flags"}, {"ZEB_OFFS.CPP"}},
};

INSTANTIATE_TEST_SUITE_P(Runs, TextLists, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Without "-e" no table is written; without "-O" no program.
TEST(TextListsOff, NothingWrittenWithoutTheirOptions)
{
    ScratchDir dir;
    fs::copy(test_source_dir() / "fixtures" / "stree/textlists", dir.path(), fs::copy_options::recursive);
    EngineRun run = run_engine({"-I", "main.c"});
    ASSERT_EQ(run.result, 0) << run.output;
    for (const char *file : {"ZEBITEMS.TXT", "ZEBFILES.TXT", "ZEBDIRS.TXT", "ZEB_OFFS.C"})
        EXPECT_FALSE(fs::exists(file)) << file;
}

// A table that cannot be opened gives its message; the others are skipped.
TEST(TextListsOff, UnopenableTableReported)
{
    ScratchDir dir;
    fs::copy(test_source_dir() / "fixtures" / "stree/textlists", dir.path(), fs::copy_options::recursive);
    fs::create_directory("ZEBITEMS.TXT");
    EngineRun run = run_engine({"-I", "-e", "main.c"});
    EXPECT_NE(run.output.find("error opening output file ZEBITEMS.TXT: "), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists("ZEBFILES.TXT"));
    EXPECT_FALSE(fs::exists("ZEBDIRS.TXT"));
}

}  // namespace
