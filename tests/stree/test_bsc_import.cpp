// Browse-information import of the structure tree, through the test form of
// the browse-information library, and the production form that has no
// reader: every run ends with the database message and result 1.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/poll.h"
#include "core/bridge.h"
#include "support/bsc_test_form.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// ---- the import ----

std::string masked(const ScratchDir &dir, const std::string &text)
{
    // The scratch directory has a path of its own, so it is replaced by the fixed word before a
    // text is compared with a stored file.
    return mask_output(text, dir.path().string(), "SCRATCH");
}

TEST(BscImport, FixtureBecomesModelAndFileTable)
{
    // Declared ahead of the scratch directory, the form is still in place when the run ends and
    // its release is checked.
    BscTestForm form;
    ScratchDir dir("bscimport", "stree/bsc");
    EngineRun run = run_engine({"-gproj.bsc", "-Iinc2", "-x", "-Z", "-a", "-oZEB.LST"});
    EXPECT_EQ(run.result, 0) << run.output;
    expect_bsc_released();
    expect_matches_file(masked(dir, run.output), "stree/bsc/import_messages.txt");
    expect_matches_file(masked(dir, read_file("ZEB.LST")), "stree/bsc/import_ZEB.LST");
}

TEST(BscImport, DatabaseErrorsEndTheRun)
{
    // The fixture text becomes proj.bsc, and word fills the gap in "error ... database - execution
    // stopped".
    struct Case {
        const char *what;
        const char *fixture;
        const char *word;
    };
    // Five fixtures get as far as reading and stop there; the last one already fails to open,
    // which is why its word differs.
    const Case cases[] = {
        {"no module", "inst s 8 0 S\ndef s a.h 1\n", "reading"},
        {"only unknown modules count", "module <Unknown>\n", "reading"},
        {"module array fails", "module a.h\ninst s 8 0 S\nfail modules\n", "reading"},
        {"no type or class", "module a.h\ninst f 1 0 f\ndef f a.h 1\n", "reading"},
        {"overload array fails", "module a.h\ninst s 8 0 S\nfail overload\n", "reading"},
        {"not a browse file", "this is no browse information\n", "opening"},
    };
    BscTestForm form;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new directory for each case keeps a list or fixture of the case before out of the
        // check that ZEB.LST does not exist.
        ScratchDir dir("bscimport");
        write_file("proj.bsc", c.fixture);
        EngineRun run = run_engine({"-gproj.bsc"});
        EXPECT_EQ(run.result, 1);
        EXPECT_NE(run.output.find(std::string("error ") + c.word + " database - execution stopped\n"),
                  std::string::npos)
            << run.output;
        EXPECT_FALSE(fs::exists("ZEB.LST"));
        expect_bsc_released();
    }
}

// An abort while the uses are read releases every array and the handle.
TEST(BscImport, AbortDuringUsesReleasesEverything)
{
    BscTestForm form;
    ScratchDir dir("bscimport", "stree/bsc");
    // The hook throws nothing. It sets the request flag during a library call, and the run has to
    // notice the flag itself and unwind.
    bsc_test_set_call_hook([](const char *operation) {
        if (std::strcmp(operation, "BSCGetUsedByArray") == 0)
            run_abort_requested = 1;
    });
    EngineRun run = run_engine({"-gproj.bsc", "-Iinc2"});
    // The flag is global, so leaving it set would abort the runs of later tests in the same
    // process.
    run_abort_requested = 0;
    EXPECT_EQ(run.result, 1);
    // Phase 4 announced and phase 5 absent together show that the run stopped inside phase 4,
    // neither earlier nor later.
    EXPECT_NE(run.output.find("Phase 4 of 7"), std::string::npos);
    EXPECT_EQ(run.output.find("Phase 5 of 7"), std::string::npos);
    expect_bsc_released();
}

TEST(BscImport, WithoutReaderBrowseFilesCannotBeOpened)
{
    ScratchDir dir("bscimport", "stree/bsc");
    // No test form is installed here. Both spellings of the extension must be taken as browse
    // information, so the choice may not depend on case.
    for (const char *base : {"-gproj.bsc", "-gPROJ.BSC"}) {
        SCOPED_TRACE(base);
        EngineRun run = run_engine({base});
        EXPECT_EQ(run.result, 1);
        EXPECT_NE(run.output.find("error opening database - execution stopped\n"), std::string::npos)
            << run.output;
        EXPECT_FALSE(fs::exists("ZEB.LST"));
    }
    // Another extension names an analysis database, read as one.
    EngineRun written = run_engine({"-Gproj.bsx", "-N", "inc/shapes.h"});
    // The read below needs the tables of this run, so a failure here ends the test at once.
    ASSERT_EQ(written.result, 0) << written.output;
    EngineRun read = run_engine({"-gproj.bsx", "-x"});
    EXPECT_EQ(read.result, 0) << read.output;
    EXPECT_NE(read_file("ZEB.LST").find("struct S"), std::string::npos);
}

} // namespace
