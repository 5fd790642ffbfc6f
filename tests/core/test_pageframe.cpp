// The HTML and RTF page frame: page heads and feet, the vsrc script, the index
// bar, escaping, the output directory, tree line starts, the RTF document
// frame and the two help projects.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/messages.h"
#include "core/pageframe.h"
#include "stree/settings.h"
#include "core/tree.h"
#include "support/test_support.h"
#include "core/bridge.h"
#include "stree/engine.h"
#include "stree/html_pages.h"

namespace fs = std::filesystem;

namespace {

// Gives each test fresh settings, page names and tree state, and collects the program's messages
// in a string. The state is global, so a test that changes a prefix, directory or option relies on
// this reset to leave the next one alone.
class PageFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        opt_reset_settings();
        pageframe_reset_state();
        html_pages_reset_state();
        tree_reset_state();
        // Fixed bases make the topic numbers in the RTF output independent of what ran before.
        rtf_xref_topic_base = 1000;
        rtf_file_topic_base = 2000;
        rtf_stat_topic_base = 3000;
        rtf_class_topic_base = 4000;
        // Has to follow the settings reset, because the page names are built from html_prefix.
        html_build_page_names();
        console_bridge::capture = &messages;
    }
    void TearDown() override
    {
        // The capture points to a member of this fixture, so it is taken away before the fixture
        // is destroyed.
        console_bridge::capture = nullptr;
        pageframe_free_state();
        html_pages_free_state();
        tree_free_state();
        opt_free_settings();
    }
    ScratchDir scratch;
    std::string messages;
};

} // namespace

TEST_F(PageFrame, PageHeadScriptIndexBarAndFootAsExpected)
{
    css_list_sheet = "style/list.css";
    css_source_sheet = "src.css";
    FILE *s = fopen("page.htm", "w");
    ASSERT_TRUE(s);
    html_write_page_head(s, "ZEB (TM) HTML names", "zebnames.htm");
    html_write_vsrc_script(s);
    html_write_index_bar(s, "Name");
    html_write_page_foot(s);
    // close_and_read closes the stream first, so buffered output is in the file before it is
    // compared.
    expect_matches_file(mask_output(close_and_read(s, "page.htm")), "pageframe/page.htm");
}

TEST_F(PageFrame, CalltreePageFrameAsExpected)
{
    // Default options: no class tree, no class metrics.
    html_calltree_stream = fopen("zeb.htm", "w");
    ASSERT_TRUE(html_calltree_stream);
    html_begin_calltree_page();
    html_end_calltree_page();
    expect_matches_file(mask_output(close_and_read(html_calltree_stream, "zeb.htm")), "pageframe/calltree.htm");
}

TEST_F(PageFrame, GotoLinksFollowClassTreeAndCplusplus)
{
    // The two options add the class tree and class metrics links. The statistics link stays last
    // and is the one without a trailing <BR>.
    option_word_a |= OPT_CLASS_GRAPH | OPT_CPLUSPLUS;
    FILE *s = fopen("links.htm", "w");
    ASSERT_TRUE(s);
    html_write_goto_links(s);
    std::string text = close_and_read(s, "links.htm");
    EXPECT_EQ("Go to <A HREF=\"zeb.htm#INDEX\">calltree</A><BR>\n"
              "Go to <A HREF=\"zebnames.htm#INDEX\">name index</A><BR>\n"
              "Go to <A HREF=\"zebfiles.htm#INDEX\">file index</A><BR>\n"
              "Go to <A HREF=\"zebxref.htm#INDEX\">cross reference index</A><BR>\n"
              "Go to <A HREF=\"zebclass.htm#INDEX\">class tree</A><BR>\n"
              "Go to <A HREF=\"zeboom.htm#INDEX\">class metrics</A><BR>\n"
              "Go to <A HREF=\"zebstat.htm#INDEX\">statistics</A>\n",
              text);
}

TEST_F(PageFrame, RtfDocumentFrameAsExpected)
{
    rtf_stream = fopen("zeb.rtf", "w");
    ASSERT_TRUE(rtf_stream);
    rtf_write_doc_header();
    rtf_begin_calltree_topic();
    // Each entry holds a column and an open flag: level 0 is open at column 1, levels 1 and 2 are
    // closed at columns 4 and 7.
    tree_levels[0] = {1, 1};
    tree_levels[1] = {4, 0};
    tree_levels[2] = {7, 0};
    tree_depth = 2;
    rtf_write_tree_indent();
    checked_fputs("{leaf}", rtf_stream);
    // Each topic is ended before the next begins, and all of them lie between the document header
    // and the document end.
    rtf_end_topic();
    rtf_begin_file_topic();
    rtf_end_topic();
    rtf_begin_xref_topic();
    rtf_end_topic();
    rtf_begin_statistics_topic();
    rtf_end_topic();
    rtf_begin_class_tree_topic();
    rtf_end_topic();
    rtf_end_document("ZEB");
    expect_matches_file(mask_output(close_and_read(rtf_stream, "zeb.rtf")), "pageframe/document.rtf");
}

TEST_F(PageFrame, NothingIsWrittenWithoutStreams)
{
    // None of these may touch a null stream.
    html_begin_calltree_page();
    html_end_calltree_page();
    rtf_write_doc_header();
    rtf_begin_calltree_topic();
    rtf_begin_file_topic();
    rtf_write_tree_indent();
    rtf_end_topic();
    rtf_end_document("ZEB");
    rtf_write_tag_keyword("struct x");
    EXPECT_TRUE(fs::is_empty(scratch.path()));
}

TEST_F(PageFrame, HtmlTreeIndentMarksOpenLevels)
{
    FILE *s = fopen("tree.txt", "w");
    ASSERT_TRUE(s);
    // Traced for depth 3: a newline, a blank for column 0, "|" at column 1, blanks through the
    // closed column 4 up to column 6, "|" at column 7, then blanks at 8 and 9. Column 10 belongs
    // to the depth itself and ends the line. With depth 0 just the newline and the blank before
    // column 1 remain.
    tree_levels[0] = {1, 1};
    tree_levels[1] = {4, 0};
    tree_levels[2] = {7, 1};
    tree_levels[3] = {10, 0};
    tree_depth = 3;
    html_write_tree_indent(s);
    tree_depth = 0;
    html_write_tree_indent(s);
    // Levels below the depth: "|" when open, a blank when closed; the depth's
    // own column is reached but left empty.
    EXPECT_EQ("\n |     |  \n ", close_and_read(s, "tree.txt"));
}

TEST(PageFrameText, EscapesAndFileUrls)
{
    // Each input has one expected text per format. HTML replaces the ampersand, angle brackets and
    // double quote; RTF puts a backslash before braces and backslashes, so the two leading
    // backslashes of the share path become four.
    struct Case {
        const char *input;
        const char *html;
        const char *rtf;
    } cases[] = {
        {"a&b", "a&amp;b", "a&b"},
        {"vector<int>", "vector&lt;int&gt;", "vector<int>"},
        {"say \"hi\"", "say &quot;hi&quot;", "say \"hi\""},
        {"<possible error?>", "&lt;possible error?&gt;", "<possible error?>"},
        {"{block}", "{block}", "\\{block\\}"},
        {"\\\\srv\\share\\dir\\", "\\\\srv\\share\\dir\\", "\\\\\\\\srv\\\\share\\\\dir\\\\"},
        {"c:/src/", "c:/src/", "c:/src/"},
        {"", "", ""},
    };
    for (const Case &c : cases) {
        // The first function of each pair gives a C string, which EXPECT_STREQ compares by
        // content; EXPECT_EQ on two such pointers would compare addresses. Both functions of a
        // pair must agree on all inputs.
        EXPECT_STREQ(c.html, html_escape_amp(c.input)) << c.input;
        EXPECT_EQ(c.html, html_escape(c.input)) << c.input;
        EXPECT_STREQ(c.rtf, rtf_escape_unc_path(c.input)) << c.input;
        EXPECT_EQ(c.rtf, rtf_escape(c.input)) << c.input;
    }
    // Backslashes become slashes. A share path keeps its two leading slashes, so "srv" lands in
    // the host part of the URL; the other paths get an empty host, which gives three slashes in
    // front, also for the relative "src/".
    EXPECT_STREQ("//srv/share/dir/", html_make_file_url("\\\\srv\\share\\dir\\"));
    EXPECT_STREQ("///c:/src/", html_make_file_url("c:/src/"));
    EXPECT_STREQ("///home/u/src/", html_make_file_url("/home/u/src/"));
    EXPECT_STREQ("///src/", html_make_file_url("src/"));
    // Inside vsrc('file:...',n) in an onClick attribute: a quote cannot end
    // the JavaScript literal, a double quote cannot end the attribute; a
    // backslash is no separator of the path.
    EXPECT_EQ("///d/it\\'s%20&amp;%20%22x%22%20&lt;y&gt;.c", html_vsrc_file("/d/", "it's & \"x\" <y>.c"));
    EXPECT_EQ("///d/a%5Cb.c", html_vsrc_file("/d/", "a\\b.c"));
    // In a URL "#" would start the fragment, "?" the query and "%" an escape, so they are written
    // as %23, %3F and %25, and the blank as %20.
    EXPECT_EQ("///my%20dir/a%23b%3F%25.c", html_vsrc_file("/my dir/", "a#b?%.c"));
    EXPECT_EQ("///d/tab%09.c", html_vsrc_file("/d/", "tab\t.c"));
    // The source link: the same file as a plain link (new window) and for
    // vsrc, which decides whether the link is followed.
    EXPECT_EQ("<A HREF=\"file:///d/it's%20&amp;%20%22x%22%20&lt;y&gt;.c\" TARGET=\"_blank\" "
              "onClick=\"return vsrc('file:///d/it\\'s%20&amp;%20%22x%22%20&lt;y&gt;.c',7)\">",
              html_vsrc_link("/d/", "it's & \"x\" <y>.c", 7));
}

TEST_F(PageFrame, OutputFileOpensInHtmlDirectoryOrWithoutLastCharacter)
{
    FILE *f = html_open_output_file("zeb.htm", "w");
    ASSERT_TRUE(f);
    fclose(f);
    EXPECT_TRUE(fs::exists("zeb.htm"));

    html_dir = "out";
    fs::create_directory("out");
    // The directory is given without a final slash, so the separator has to be added when the path
    // is put together.
    f = html_open_output_file("./zebnames.htm", "w");
    ASSERT_TRUE(f);
    fclose(f);
    EXPECT_TRUE(fs::exists("out/zebnames.htm"));

    // The first open fails (a directory has that name): the second drops the
    // last character of the path.
    fs::create_directory("out/zebxref.htm");
    f = html_open_output_file("zebxref.htm", "w");
    ASSERT_TRUE(f);
    fclose(f);
    EXPECT_TRUE(fs::is_regular_file("out/zebxref.ht"));

    // Both fail: null.
    html_dir = "missing";
    // The missing directory is not created on demand, so the shortened name fails as well.
    EXPECT_EQ(nullptr, html_open_output_file("zeb.htm", "w"));
}

TEST_F(PageFrame, HtmlHelpProjectUsesLowerCasePrefix)
{
    html_prefix = "MyProj";
    // SetUp already built the names from the default prefix, so they must be built again after the
    // change. The call also turns html_prefix itself into lower case, from which the seven page
    // names below follow.
    html_build_page_names();
    EXPECT_EQ("myproj", html_prefix);
    EXPECT_EQ("myproj.htm", html_calltree_page);
    EXPECT_EQ("myprojnames.htm", html_names_page);
    EXPECT_EQ("myprojfiles.htm", html_files_page);
    EXPECT_EQ("myprojxref.htm", html_xref_page);
    EXPECT_EQ("myprojstat.htm", html_stat_page);
    EXPECT_EQ("myprojclass.htm", html_class_page);
    EXPECT_EQ("myprojoom.htm", html_metrics_page);
    html_dir = "pages";   // the project is written to the current directory
    html_write_help_project();
    EXPECT_EQ("[OPTIONS]\nCompatibility=1.1\nCompiled file=myproj.chm\nDefault topic=myprojmain.htm\n"
              "Display compile progress=Yes\nLanguage=0x409 Englisch (USA)\n\n[FILES]\nmyprojmain.htm\n"
              "myprojnavig.htm\nmyprojcont.htm\nmyprojindex.htm\n",
              read_file("myproj.hhp"));
}

TEST_F(PageFrame, WinHelpProjectNamedAfterRtfFile)
{
    // The project name drops the folder and swaps the extension: "out/doc.rtf" gives doc.HPJ in
    // the current directory, and the file list names doc.rtf without its folder.
    rtf_name = "out/doc.rtf";
    rtf_write_help_project();
    ASSERT_TRUE(fs::exists("doc.HPJ"));
    EXPECT_EQ("[OPTIONS]\ncompress=high\ncopyright=ZEB KAL Source Analysis\n"
              "title=ZEB Structure Tree Generator for C/C++\n\n[FILES]\ndoc.rtf\n",
              read_file("doc.HPJ"));
}

TEST_F(PageFrame, HelpProjectThatCannotBeOpenedIsReported)
{
    // A directory of the same name makes opening for writing fail. The text after the colon is
    // left out of the comparison because it depends on the system.
    fs::create_directory("zeb.hhp");
    html_write_help_project();
    EXPECT_NE(std::string::npos, messages.find("\nerror opening output file zeb.hhp: ")) << messages;
    // With no RTF name set by the test, the project falls back to the name ZEB.HPJ.
    fs::create_directory("ZEB.HPJ");
    rtf_write_help_project();
    EXPECT_NE(std::string::npos, messages.find("\nerror opening output file ZEB.HPJ: ")) << messages;
    EXPECT_TRUE(fs::is_directory("zeb.hhp"));
}

TEST_F(PageFrame, DocumentCommentCannotBeEndedByTheFileName)
{
    FILE *s = fopen("c.htm", "w");
    ASSERT_TRUE(s);
    // An HTML comment ends at the first "-->". The name's "--" is therefore split by a blank and
    // its angle brackets are escaped, so "a-->b" becomes "a- -&gt;b".
    html_write_doc_comment(s, "a-->b<c>.htm");
    std::string text = close_and_read(s, "c.htm");
    EXPECT_NE(std::string::npos, text.find("     FILE: a- -&gt;b&lt;c&gt;.htm\n")) << text;
    EXPECT_EQ(text.find("-->"), text.rfind("-->"));   // only the comment's own end
}
