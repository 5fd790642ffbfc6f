// Whole runs of the engine on the small C and C++ projects with the HTML,
// HTML Help, RTF, "-dirstat" and "-FILES" outputs; every page, the RTF file,
// the help projects, the file list and the statistics sections of the main
// list are compared with expected files (dates and the run folder masked).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// A run folder whose path always has the same length, so that the column
// widths of the tables do not depend on it: the path is masked with a text of
// equal length.
class RunFolder {
public:
    explicit RunFolder(const char *fixture) : scratch_("kalpages", fixture) {}
    std::string masked(const std::string &file) const
    {
        return mask_output(read_file(path() / file), path().string(), "/tmp/kalpages-RUNDIR");
    }
    const fs::path &path() const { return scratch_.path(); }

private:
    ScratchDir scratch_;
};

// The part of the main list from the box whose title line holds the title
// to the next box (or the end).
std::string list_section(const std::string &list, const std::string &title)
{
    size_t at = list.find(title);
    if (at == std::string::npos)
        return "";
    const std::string top = "\xE2\x95\x94";   // top-left corner of a box
    size_t start = list.rfind(top, at);
    size_t end = list.find(top, at);
    if (start == std::string::npos)
        return "";
    return list.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void compare_outputs(const RunFolder &run, const std::string &expected, const std::vector<std::string> &files)
{
    for (const std::string &file : files) {
        ASSERT_TRUE(fs::exists(run.path() / file)) << file << " was not written";
        expect_matches_file(run.masked(file), expected + "/" + file);
    }
    std::string list = run.masked("ZEB.LST");
    expect_matches_file(list_section(list, "DIRECTORY INFORMATION"), expected + "/dirstat.lst");
    expect_matches_file(list_section(list, "FILE INFORMATION"), expected + "/fileinfo.lst");
}

} // namespace

TEST(PagesRun, SmallCProject)
{
    RunFolder run("pages_c");
    EngineRun r = run_engine({"-I", "-HTML", "-HTMLHELP", "-RTF", "-dirstat", "-FILES", "main.c"});
    ASSERT_EQ(0, r.result) << r.output;
    compare_outputs(run, "pages/c",
                    {"zeb.htm", "zebnames.htm", "zebfiles.htm", "zebxref.htm", "zebstat.htm", "zebindex.htm",
                     "zebmain.htm", "zebnavig.htm", "zebcont.htm", "zeb.hhp", "ZEB.RTF", "ZEB.HPJ", "ZEBFILES.LST"});
    EXPECT_FALSE(fs::exists(run.path() / "zeboom.htm"));
    EXPECT_FALSE(fs::exists(run.path() / "zebclass.htm"));
}

TEST(PagesRun, SmallCplusplusProjectWithPrefixAndFolders)
{
    RunFolder run("pages_cpp");
    fs::create_directory(run.path() / "html");
    fs::create_directory(run.path() / "help");
    EngineRun r = run_engine({"-I", "-C++", "-HTMLhtml", "-HTMLPREProj", "-HTMLHELP", "-RTFhelp/shapes.rtf",
                              "-dirstat", "-FILESDIR", "main.cpp"});
    ASSERT_EQ(0, r.result) << r.output;
    compare_outputs(run, "pages/cpp",
                    {"html/proj.htm", "html/projnames.htm", "html/projfiles.htm", "html/projxref.htm",
                     "html/projstat.htm", "html/projoom.htm", "html/projindex.htm", "html/projmain.htm",
                     "html/projnavig.htm", "html/projcont.htm", "proj.hhp", "help/shapes.rtf", "shapes.HPJ",
                     "ZEBFILES.LST"});
}
