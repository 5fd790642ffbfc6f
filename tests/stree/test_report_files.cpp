// Whole main lists (and the TAGS file, the HTML calltree and cross reference
// pages, the RTF file) of engine runs over a small C project and a small C++
// project, compared with the expected files under tests/expected/stree/reports/.
// Every list is also checked for its cross-reference numbers, and the run
// with "-F" must give the same list in the ASCII line set.
//
// KAL_UPDATE_EXPECTED=1 writes the expected files instead of comparing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "stree/report_test_util.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The run's dates and the scratch folder's random part become fixed texts of
// the same length.
std::string masked(const std::string &text, const ScratchDir &dir)
{
    std::string scratch = dir.path().string();
    return mask_output(text, scratch, scratch.substr(0, scratch.size() - 6) + "XXXXXX");
}


// The semigraphic line sets written in the ASCII set of "-F".
std::string to_ascii_frames(const std::string &text)
{
    static const char *const glyphs[] = {"\u2550", "\u2551", "\u2554", "\u2557", "\u255a", "\u255d",
                                         "\u2566", "\u2569", "\u2560", "\u2563", "\u256c", "\u2500",
                                         "\u2502", "\u250c", "\u2510", "\u2514", "\u2518", "\u252c",
                                         "\u2534", "\u251c", "\u2524", "\u253c"};
    static const char ascii[] = "-|+++++++++-|+++++++++";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        bool replaced = false;
        for (size_t g = 0; g < 22; ++g) {
            size_t n = strlen(glyphs[g]);
            if (text.compare(i, n, glyphs[g]) == 0) {
                out += ascii[g];
                i += n;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

struct Case {
    const char *option;   // "" for the default options; words separated by '|' 
    const char *stem;     // name of the expected file
};

// Test listings name a case by its expected file, not by its bytes.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.stem;
}

struct Project {
    const char *fixture;
    std::vector<std::string> words;   // options and files of every run
};

const Project c_project{"c", {"-I", "draw.c"}};
const Project cpp_project{"cpp", {"-C++", "-I", "scene.cpp"}};

// Runs the engine over a fresh copy of the project with the extra words.
std::string run_list(const Project &project, const std::vector<std::string> &extra, std::string *tags = nullptr)
{
    ScratchDir dir("zebrpt", std::string("reports/") + project.fixture);
    std::vector<std::string> words = extra;
    words.insert(words.end(), project.words.begin(), project.words.end());
    EngineRun run = run_engine(words);
    EXPECT_EQ(run.result, 0) << run.output;
    if (tags && fs::exists("TAGS"))
        *tags = masked(read_file("TAGS"), dir);
    return masked(read_file("ZEB.LST"), dir);
}

void check_case(const Project &project, const Case &c)
{
    std::vector<std::string> extra;
    std::string words = c.option;
    for (size_t start = 0; start < words.size();) {
        size_t bar = words.find('|', start);
        if (bar == std::string::npos)
            bar = words.size();
        extra.push_back(words.substr(start, bar - start));
        start = bar + 1;
    }
    std::string tags;
    std::string list = run_list(project, extra, &tags);
    SCOPED_TRACE(std::string(project.fixture) + " " + c.option);
    expect_matches_file(list, "reports/" + std::string(project.fixture) + "/" + c.stem + ".lst");
    if (!tags.empty())
        expect_matches_file(tags, "reports/" + std::string(project.fixture) + "/" + c.stem + ".tags");
    auto problems = check_xref_numbers(hierarchy_section(list), std::string(c.option) == "-NOREL");
    EXPECT_TRUE(problems.empty()) << problems.front();

    // The same run with the ASCII line set.
    extra.push_back("-F");
    std::string ascii = run_list(project, extra);
    if (!updating_expected()) {
        EXPECT_EQ(to_ascii_frames(list), ascii);
    }
}

const Case c_cases[] = {
    {"", "default"},
    {"-R", "R"},
    {"-R|-d2", "R_d2"},
    {"-mstruct canvas", "m_canvas"},
    {"-m+", "m_plus"},
    {"-Sstruct item", "S_item"},
    {"-S+", "S_plus"},
    {"-Qlist.h", "Q_list"},
    {"-d2", "d2"},
    {"-x", "x"},
    {"-a", "a"},
    {"-f", "f"},
    {"-NOREL", "NOREL"},
    {"-Z", "Z"},
    {"-Zs", "Zs"},
    {"-c", "c"},
    {"-cs", "cs"},
    {"-z", "z"},
    {"-n", "n"},
    {"-na", "na"},
    {"-y", "y"},
    {"-C", "C"},
    {"-Cs", "Cs"},
    {"-TAGS", "TAGS"},
};

const Case cpp_cases[] = {
    {"", "default"},
    {"-R", "R"},
    {"-R|-d2", "R_d2"},
    {"-mclass Scene", "m_scene"},
    {"-m+", "m_plus"},
    {"-Sclass Shape", "S_shape"},
    {"-S+", "S_plus"},
    {"-Qgeometry.h", "Q_geometry"},
    {"-d2", "d2"},
    {"-x", "x"},
    {"-a", "a"},
    {"-f", "f"},
    {"-NOREL", "NOREL"},
    {"-Z", "Z"},
    {"-Zs", "Zs"},
    {"-c", "c"},
    {"-cs", "cs"},
    {"-z", "z"},
    {"-n", "n"},
    {"-na", "na"},
    {"-y", "y"},
    {"-C", "C"},
    {"-Cs", "Cs"},
    {"-TAGS", "TAGS"},
};

class CProjectList : public ::testing::TestWithParam<Case> {};
class CppProjectList : public ::testing::TestWithParam<Case> {};

TEST_P(CProjectList, MatchesExpected)
{
    check_case(c_project, GetParam());
}

TEST_P(CppProjectList, MatchesExpected)
{
    check_case(cpp_project, GetParam());
}

std::string case_name(const ::testing::TestParamInfo<Case> &info)
{
    std::string name = info.param.stem;
    for (char &ch : name)
        if (!isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Reports, CProjectList, ::testing::ValuesIn(c_cases), case_name);
INSTANTIATE_TEST_SUITE_P(Reports, CppProjectList, ::testing::ValuesIn(cpp_cases), case_name);

// The HTML calltree and cross reference pages and the RTF file of both
// projects: whole files, every in-page link with its anchor.
void check_pages(const Project &project)
{
    ScratchDir dir("zebrpt", std::string("reports/") + project.fixture);
    std::vector<std::string> words = {"-HTML", "-RTF", "-Z"};
    words.insert(words.end(), project.words.begin(), project.words.end());
    EngineRun run = run_engine(words);
    ASSERT_EQ(run.result, 0) << run.output;
    std::string calltree = masked(read_file("zeb.htm"), dir);
    std::string xref = masked(read_file("zebxref.htm"), dir);
    std::string rtf = masked(read_file("ZEB.RTF"), dir);
    std::string stem = std::string(project.fixture) + "/pages";
    expect_matches_file(calltree, "reports/" + stem + ".htm");
    expect_matches_file(xref, "reports/" + stem + "xref.htm");
    expect_matches_file(rtf, "reports/" + stem + ".rtf");
    EXPECT_TRUE(check_html_anchors(calltree, 'n').empty());
    EXPECT_TRUE(check_html_anchors(xref, 'x').empty());
    // Every number in the text list's hierarchy has its anchor in the page.
    std::string list = read_file("ZEB.LST");
    std::regex numbered(R"(  \((\d+)\))");
    std::string tree = hierarchy_section(list);
    for (std::sregex_iterator it(tree.begin(), tree.end(), numbered), end; it != end; ++it)
        EXPECT_NE(calltree.find("NAME=\"n" + std::string((*it)[1]) + "\""), std::string::npos)
            << "number " << (*it)[1];
}

TEST(ReportPages, CProject)
{
    check_pages(c_project);
}

TEST(ReportPages, CppProject)
{
    check_pages(cpp_project);
}

}   // namespace

namespace {

// The system headers (code nobody here wrote): the run with every list
// report finishes, each type is expanded once and every reference points to
// an expansion, in the list and in the HTML calltree page.
TEST(SystemHeaders, EveryReferencePointsToItsExpansion)
{
    std::vector<std::string> headers;
    std::error_code ec;
    for (const auto &entry : fs::directory_iterator("/usr/include", ec))
        if (entry.path().extension() == ".h" && entry.is_regular_file(ec))
            headers.push_back(entry.path().string());
    if (headers.size() < 20)
        GTEST_SKIP() << "no system headers here";
    std::sort(headers.begin(), headers.end());
    ScratchDir dir;
    std::string list_file;
    for (const std::string &h : headers)
        list_file += h + "\n";
    write_file("headers.lst", list_file);
    std::vector<std::string> words = {"-I/usr/include"};
    for (const char *multiarch : {"/usr/include/x86_64-linux-gnu", "/usr/include/aarch64-linux-gnu"})
        if (fs::is_directory(multiarch))
            words.push_back(std::string("-I") + multiarch);
    for (const char *w : {"-HTML", "-Z", "-z", "-n", "-y", "-C", "-c", "@headers.lst"})
        words.push_back(w);
    EngineRun run = run_engine(words);
    ASSERT_EQ(run.result, 0) << run.output;
    std::string list = read_file("ZEB.LST");
    std::string tree = hierarchy_section(list);
    ASSERT_GT(tree.size(), 10000u);
    auto problems = check_xref_numbers(tree);
    EXPECT_TRUE(problems.empty()) << problems.size() << " problems, first: " << problems.front();
    std::string calltree = read_file("zeb.htm");
    EXPECT_TRUE(check_html_anchors(calltree, 'n').empty());
    EXPECT_TRUE(check_html_anchors(read_file("zebxref.htm"), 'x').empty());
    // Linear in the model: far below what repeated expansion would write.
    EXPECT_LT(list.size(), 20u * 1000 * 1000);
}

}   // namespace
