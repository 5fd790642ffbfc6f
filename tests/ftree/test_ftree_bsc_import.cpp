// Browse-information import of the function tree, through the test form of
// the browse-information library (tests/fixtures/ftree/ftree_bsc), and the
// production form that has no reader. The model dump, the messages and the
// main list are compared with tests/expected/ftree/ftree_bsc/.
//
// KAL_UPDATE_EXPECTED=1 writes the expected files instead of comparing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "core/bridge.h"
#include "core/settings.h"
#include "ftree/engine.h"
#include "support/bsc_test_form.h"
#include "support/ftree_dump.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// What the run left at its end: the model dump and the C++ mode.
std::string captured_dump;
bool captured_cplusplus;

void take_end_state()
{
    captured_dump = ftree_dump_model(false);
    captured_cplusplus = (option_word_a & OPT_CPLUSPLUS) != 0;
}

EngineRun run_with_dump(const std::vector<std::string> &words)
{
    captured_dump.clear();
    captured_cplusplus = false;
    ftree_run_end_hook = take_end_state;
    EngineRun run = run_engine(words);
    ftree_run_end_hook = nullptr;
    return run;
}

bool contains(const std::string &text, const std::string &part)
{
    return text.find(part) != std::string::npos;
}

TEST(FtreeBscImport, FixtureBecomesModelAndLists)
{
    BscTestForm form;
    ScratchDir dir("zokbsc", "ftree/ftree_bsc");
    EngineRun run = run_with_dump({"-gproj.bsc", "-Iinc2", "-F", "-Gimported"});
    ASSERT_EQ(run.result, 0) << run.output;
    expect_bsc_released();
    std::string scratch = dir.path().string();
    expect_matches_file(mask_output(run.output, scratch, "SCRATCH"), "ftree/ftree_bsc/import_messages.txt");
    expect_matches_file(captured_dump, "ftree/ftree_bsc/import_model.txt");
    expect_matches_file(mask_output(read_file("ZOK.LST"), scratch, "SCRATCH"), "ftree/ftree_bsc/import_ZOK.LST");
    EXPECT_FALSE(captured_cplusplus);
    const std::string &d = captured_dump;
    EXPECT_TRUE(contains(ftree_dump_entry(d, "main"), "at main.c:4")) << d;
    EXPECT_TRUE(contains(ftree_dump_entry(d, "main"),
                         "calls helper@4 compute@4 count@4 printf@4 lib_fn@4 abort@4 fmt@4\n"))
        << d;
    // The run goes on as after reading tables: the database written from
    // the import reads back to the same model (the tables keep no
    // physical line, the dump's "(N)").
    auto logical = [](const std::string &dump) {
        return std::regex_replace(dump, std::regex(R"( \(\d+\)  offset)"), "  offset");
    };
    std::string imported = logical(captured_dump);
    EngineRun reread = run_with_dump({"-gimported", "-F"});
    ASSERT_EQ(reread.result, 0) << reread.output;
    EXPECT_EQ(logical(captured_dump), imported);
}

TEST(FtreeBscImport, CppProgramSwitchesCppModeOn)
{
    BscTestForm form;
    ScratchDir dir("zokbsc");
    write_file("a.cpp", "int f() { return 0; }\n");
    write_file("proj.bsc", "module a.cpp\ninst k 15 0 Shape\ndef k a.cpp 0\ninst f 1 0 f\ndef f a.cpp 0\n");
    EngineRun run = run_with_dump({"-gproj.bsc", "-Gout"});
    ASSERT_EQ(run.result, 0) << run.output;
    EXPECT_TRUE(captured_cplusplus);
    expect_bsc_released();
    // The database written afterwards tells a C++ run.
    EXPECT_TRUE(contains(read_file("outFN.DBF"), "_KAL_CPLUSPLUS_ANALYZED_"));
}

TEST(FtreeBscImport, DatabaseErrorsEndTheRun)
{
    struct Case {
        const char *what;
        const char *fixture;
        const char *word;
    };
    const Case cases[] = {
        {"no module", "inst s 8 0 S\ninst f 1 0 f\ndef f a.c 1\n", "reading"},
        {"only unknown modules count", "module <Unknown>\n", "reading"},
        {"module array fails", "module a.c\ninst s 8 0 S\nfail modules\n", "reading"},
        {"no type or class", "module a.c\ninst f 1 0 f\ndef f a.c 1\n", "reading"},
        {"no function", "module a.c\ninst s 8 0 S\ndef s a.c 1\ninst v 4 0 v\n", "reading"},
        {"overload array fails", "module a.c\ninst s 8 0 S\nfail overload\n", "reading"},
        {"not a browse file", "this is no browse information\n", "opening"},
    };
    BscTestForm form;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir("zokbsc");
        write_file("proj.bsc", c.fixture);
        EngineRun run = run_engine({"-gproj.bsc"});
        EXPECT_EQ(run.result, 1);
        EXPECT_TRUE(contains(run.output, std::string("error ") + c.word + " database - execution stopped\n"))
            << run.output;
        EXPECT_FALSE(contains(run.output, "error: cannot open database file")) << run.output;
        EXPECT_FALSE(fs::exists("ZOK.LST"));
        expect_bsc_released();
    }
}

// An abort while the calls are read releases every array and the handle.
TEST(FtreeBscImport, AbortDuringCallsReleasesEverything)
{
    BscTestForm form;
    ScratchDir dir("zokbsc", "ftree/ftree_bsc");
    bsc_test_set_call_hook([](const char *operation) {
        if (std::strcmp(operation, "BSCGetUsesArray") == 0)
            run_abort_requested = 1;
    });
    EngineRun run = run_engine({"-gproj.bsc", "-Iinc2"});
    run_abort_requested = 0;
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(contains(run.output, "Phase 4 of 5")) << run.output;
    EXPECT_FALSE(contains(run.output, "Phase 5 of 5")) << run.output;
    expect_bsc_released();
}

// Without a reader a browse file cannot be opened: the program says so with
// the one message and ends with 1; another extension names tables.
TEST(FtreeBscImport, WithoutReaderBrowseFilesCannotBeOpened)
{
    ScratchDir dir("zokbsc", "ftree/ftree_bsc");
    std::string zok = built_program("zok");
    for (const char *base : {"-gproj.bsc", "-gPROJ.BSC", "-gmissing.bsc"}) {
        SCOPED_TRACE(base);
        ProgramRun run = run_program({zok, base});
        EXPECT_EQ(run.status, 1);
        std::string expected = std::string("reading database ") + (base + 2) +
                               "\nerror opening database - execution stopped\n";
        EXPECT_TRUE(run.out.size() >= expected.size() &&
                    run.out.compare(run.out.size() - expected.size(), expected.size(), expected) == 0)
            << run.out;
        EXPECT_FALSE(fs::exists("ZOK.LST"));
    }
    ProgramRun written = run_program({zok, "-Gproj.bsx", "-N", "src/util.c"});
    ASSERT_EQ(written.status, 0) << written.out;
    ProgramRun read = run_program({zok, "-gproj.bsx"});
    EXPECT_EQ(read.status, 0) << read.out;
    EXPECT_TRUE(contains(read_file("ZOK.LST"), "helper")) << read.out;
}

} // namespace
