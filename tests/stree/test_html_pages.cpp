// HTML and RTF pages of the structure tree over a model built by hand: the
// names page, the index frame, the files page, the class metrics page, the
// frameset and the RTF file index; names with HTML specials; every page
// parses as HTML.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "core/files.h"
#include "core/messages.h"
#include "core/pageframe.h"
#include "core/outputs.h"
#include "core/poll.h"
#include "stree/settings.h"
#include "support/test_support.h"
#include "core/bridge.h"
#include "stree/engine.h"
#include "stree/html_pages.h"
#include "stree/model.h"

namespace fs = std::filesystem;

namespace {

// Runs xmllint's HTML parser on a file; returns its complaints ("" when the
// file parses cleanly, or when xmllint is not installed).
std::string html_complaints(const std::string &path)
{
    // The shell's exit status tells whether xmllint is there. Without it the empty answer
    // satisfies the callers' comparison with "", so the HTML check is skipped and does not fail
    // the test.
    if (system("command -v xmllint >/dev/null 2>&1") != 0)
        return "";
    // The path stands inside single quotes for the shell, so it must not hold an apostrophe
    // itself. The error file is overwritten by each call and has to be read before the next one.
    std::string command = "xmllint --html --noout '" + path + "' 2>xmllint.err";
    int rc = system(command.c_str());
    std::string err = read_file("xmllint.err");
    // Exit status 0 does not end the matter: text on the error stream still comes back as
    // complaints, and a failed run gives a non-empty result even when it printed nothing.
    return rc == 0 ? err : "xmllint failed: " + err;
}

// Fixture for the page writers, which work on global state: options, files, types, page names and
// open streams. Each test starts from a reset state, builds the model only if its pages need one,
// writes, closes the streams and then reads the files back.
class HtmlPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        opt_reset_settings();
        files_reset_state();
        model_reset_state();
        pageframe_reset_state();
        html_pages_reset_state();
        // Fixed bases, 1000 apart, while the model's own file and type numbers stay below 10.
        rtf_xref_topic_base = 1000;
        rtf_file_topic_base = 2000;
        rtf_stat_topic_base = 3000;
        rtf_class_topic_base = 4000;
        // The page names are derived from the prefix at this call, so a test that changes
        // html_prefix has to call it again before writing.
        html_build_page_names();
        console_bridge::capture = &messages;
    }
    void TearDown() override
    {
        // The capture points at a member of the fixture, which is destroyed after this method;
        // left set, it would dangle.
        console_bridge::capture = nullptr;
        pageframe_free_state();
        html_pages_free_state();
        // The type entries point at file records, so the model goes before the files.
        model_free_state();
        files_free_state();
        opt_free_settings();
    }
    // One flag sets both the HTML and the RTF link mark, so the same model serves both kinds of
    // page.
    FileRecord *file(const char *path, uint32_t number, uint32_t items, uint8_t linked)
    {
        FileRecord *f = file_find_or_add(path);
        f->number = number;
        f->item_count = items;
        f->html_linked = linked;
        f->rtf_linked = linked;
        return f;
    }
    // The place is stored twice, on the entry and on its definition, and both must agree. A null
    // file is allowed, as for "int"; an xref of 0 stands for a type that never appeared in a
    // hierarchy.
    TypeEntry *type(const char *name, uint32_t kind, FileRecord *f, uint32_t line, uint32_t xref)
    {
        TypeEntry *e = stree_new_type(name, kind);
        e->definition->file = f;
        e->definition->line = line;
        e->definition->xref_number = xref;
        e->file = f;
        e->line = line;
        return e;
    }
    static void member(TypeEntry *owner, TypeEntry *member_type, const char *name)
    {
        auto *m = static_cast<TypeMember *>(mem_calloc(sizeof(TypeMember)));
        m->name = nametab_intern_text(name);
        m->member_type = member_type;
        // Walking by the address of the link lets an empty list and a filled one take the same
        // path, and keeps the members in the order of the calls. The new member's own link is null
        // because its memory is zeroed.
        TypeMember **tail = &owner->definition->members;
        while (*tail)
            tail = &(*tail)->next;
        *tail = m;
    }
    // Two files with types, one only linked from a hierarchy, one neither.
    void build_model()
    {
        FileRecord *shapes = file("/src/shapes.h", 1, 3, 0);
        FileRecord *main_c = file("/src/main.c", 2, 2, 0);
        file("/src/linked.c", 3, 0, 1);
        file("/src/plain.c", 4, 0, 0);
        // Has no file, no body and no number: it serves only as a member type.
        TypeEntry *integer = type("int", TYPE_BASIC, nullptr, 0, 0);
        TypeEntry *point = type("struct point", TYPE_STRUCT | TYPE_HAS_BODY, shapes, 3, 1);
        member(point, integer, "x");
        TypeEntry *color = type("enum color", TYPE_ENUM | TYPE_HAS_BODY, shapes, 2, 2);
        (void)color;
        // This one name holds all of <, &, " and >, so a single type exercises each escape. Its
        // number 3 is the one in the link "zeb.htm#n3" on the metrics page.
        TypeEntry *pair = type("class Pair<A&,\"B\">", TYPE_CLASS | TYPE_HAS_BODY, main_c, 12, 3);
        member(pair, point, "p");
        pair->definition->class_metrics.NOM = 2;
        // Shows as 0.500 on the class metrics page.
        pair->definition->class_metrics.MFA = 0.5;
        TypeEntry *hidden = type("_x", TYPE_STRUCT | TYPE_HAS_BODY, main_c, 2, 4);
        member(hidden, integer, "a");
        TypeEntry *unseen = type("struct unseen", TYPE_STRUCT | TYPE_HAS_BODY, shapes, 20, 0);
        member(unseen, integer, "u");
        // It has a proper number, 5, so only its name can be what keeps it off the names page.
        TypeEntry *broken = type(placeholder_name, TYPE_STRUCT | TYPE_HAS_BODY, shapes, 30, 5);
        member(broken, integer, "b");
        // This collects the entries in the order of the hash table's chains, so the writers are
        // handed an array that is not sorted by name.
        for (TypeEntry *head : type_table)
            for (TypeEntry *e = head; e; e = e->next)
                items.push_back(e);
        // The page writers get a bare pointer with no length, so the array must hold exactly as
        // many entries as the table counts.
        ASSERT_EQ(type_entry_count, items.size());
    }
    std::string page(const std::string &name) { return mask_output(read_file(name)); }
    ScratchDir scratch;
    std::string messages;
    std::vector<TypeEntry *> items;
};

} // namespace

TEST_F(HtmlPages, NamesIndexAndFilesPagesAsExpected)
{
    build_model();
    // Only these two streams are opened by hand; the index frame's writer opens and closes its own
    // file.
    html_names_stream = fopen("zebnames.htm", "w");
    html_files_stream = fopen("zebfiles.htm", "w");
    ASSERT_TRUE(html_names_stream && html_files_stream);
    html_write_names_page(items.data());
    html_write_index_frame(items.data());
    html_write_files_page(items.data());
    // The text may still sit in the stream buffers, so the pages can be read back only after this.
    html_close_page_streams();
    for (const char *name : {"zebnames.htm", "zebindex.htm", "zebfiles.htm"}) {
        expect_matches_file(page(name), std::string("pages/unit/") + name);
        EXPECT_EQ("", html_complaints(name)) << name;
    }
    // The name with HTML specials shows as written: escaped in the text and
    // the title, never raw.
    std::string names = read_file("zebnames.htm");
    EXPECT_NE(std::string::npos, names.find(">class Pair&lt;A&amp;,&quot;B&quot;&gt;</A>"));
    EXPECT_EQ(std::string::npos, names.find("Pair<"));
    // Two types of the model stay off this page: the one with the placeholder name and the one
    // whose number is 0.
    EXPECT_EQ(std::string::npos, names.find("possible error"));
    EXPECT_EQ(std::string::npos, names.find("unseen"));
    // '_x' is in "others", the last section, and last in the index frame.
    std::string index = read_file("zebindex.htm");
    EXPECT_LT(index.find("enum color"), index.find(">_x<"));
    EXPECT_LT(index.find("struct point"), index.find(">_x<"));
    // The type that never appeared in a hierarchy is on the files page with
    // links to number 0; the linked file is listed, the plain one is not.
    std::string files = read_file("zebfiles.htm");
    EXPECT_NE(std::string::npos, files.find("<A HREF=\"zeb.htm#n0\">struct unseen</A>  (<A HREF=\"zebxref.htm#x0\">0</A>)"));
    // The anchor is made from the file's number: 3 gives "f3".
    EXPECT_NE(std::string::npos, files.find("<A NAME=\"f3\"></A><H3>/src/linked.c"));
    EXPECT_EQ(std::string::npos, files.find("plain.c"));
}

TEST_F(HtmlPages, FramesetWithDefaultOptionsAsExpected)
{
    // No model is built, because the three frame pages depend only on the options and the page
    // names.
    html_write_frameset();
    for (const char *name : {"zebmain.htm", "zebnavig.htm", "zebcont.htm"}) {
        expect_matches_file(page(name), std::string("pages/unit/") + name);
        EXPECT_EQ("", html_complaints(name)) << name;
    }
    // Five page buttons plus Hide and Show Index; sources 1 to 5.
    std::string navig = read_file("zebnavig.htm");
    EXPECT_EQ(std::string::npos, navig.find("CLASS"));
    EXPECT_EQ(std::string::npos, navig.find("METRICS"));
    EXPECT_EQ(std::string::npos, read_file("zebcont.htm").find("pages[6]"));
    // No frame asks another for its variables or sets its location.
    for (const char *name : {"zebmain.htm", "zebnavig.htm", "zebcont.htm"})
        for (const char *word : {"parent", "top.", "frames[", ".location"})
            EXPECT_EQ(std::string::npos, read_file(name).find(word)) << name << ": " << word;
}

TEST_F(HtmlPages, FramesetPageNamesAreUrlsInScripts)
{
    // A prefix that would end a string or an attribute, or begin a query.
    html_prefix = "it's \"a&b\"?";
    // SetUp built the names from the default prefix, so they are rebuilt here.
    html_build_page_names();
    html_write_frameset();
    std::string cont = read_file("it's \"a&b\"?cont.htm");
    // The file on disk keeps the raw characters, but the script gets them percent-encoded: '
    // becomes %27, a space %20, " %22, & %26 and ? %3F. A raw " would end the script's string
    // here.
    EXPECT_NE(std::string::npos, cont.find("pages[1] = \"it%27s%20%22a%26b%22%3F.htm\"\n")) << cont;
    EXPECT_NE(std::string::npos, cont.find("<FRAME SRC=\"it%27s%20%22a%26b%22%3Findex.htm\" NAME=\"index\">"));
    std::string main_page = read_file("it's \"a&b\"?main.htm");
    // The prefix's own question mark is encoded while the one before "source=" stays raw, so the
    // browser starts the query at the right place.
    EXPECT_NE(std::string::npos, main_page.find("'<FRAME SRC=\"it%27s%20%22a%26b%22%3Fcont.htm?source=' + source"));
    EXPECT_NE(std::string::npos, main_page.find("<A HREF=\"it's &quot;a&amp;b&quot;?.htm\">"));
    std::string navig = read_file("it's \"a&b\"?navig.htm");
    EXPECT_NE(std::string::npos, navig.find("window.open(\"it%27s%20%22a%26b%22%3Fmain.htm?state=\""));
}

TEST_F(HtmlPages, FramesetWithClassTreeAndCplusplusInOutputDirectory)
{
    option_word_a |= OPT_CLASS_GRAPH | OPT_CPLUSPLUS;
    // The capital letter shows that page names are lowercased: "Proj" gives projnavig.htm.
    html_prefix = "Proj";
    html_build_page_names();
    html_dir = "out";
    fs::create_directory("out");
    html_write_frameset();
    expect_matches_file(page("out/projnavig.htm"), "pages/unit/projnavig.htm");
    expect_matches_file(page("out/projcont.htm"), "pages/unit/projcont.htm");
    // The directory is used for opening the file only. Links and the FILE line carry the bare
    // name, so the pages still find each other if the directory is moved.
    EXPECT_NE(std::string::npos, read_file("out/projmain.htm").find("<FRAME SRC=\"projcont.htm?source="));
    EXPECT_NE(std::string::npos, read_file("out/projmain.htm").find("pages[7] = \"projoom.htm\""));
    EXPECT_NE(std::string::npos, read_file("out/projmain.htm").find("     FILE: projmain.htm\n"));
}

TEST_F(HtmlPages, FrameFileThatCannotBeOpenedIsSkipped)
{
    html_dir = "out";
    // A directory of the same name makes opening for writing fail even for root, whom file
    // permissions would not stop.
    fs::create_directories("out/zebmain.htm");
    fs::create_directories("out/zebmain.ht");
    html_write_frameset();
    // The message gives the page name without its directory, and the two other frames are still
    // written.
    EXPECT_NE(std::string::npos, messages.find("\nerror opening output file zebmain.htm: ")) << messages;
    EXPECT_TRUE(fs::exists("out/zebnavig.htm"));
    EXPECT_TRUE(fs::exists("out/zebcont.htm"));
}

TEST_F(HtmlPages, ClassMetricsPageListsClassesOnly)
{
    build_model();
    option_word_a |= OPT_CPLUSPLUS;
    html_metrics_stream = fopen("zeboom.htm", "w");
    html_write_class_metrics_page(items.data());
    html_close_page_streams();
    std::string text = read_file("zeboom.htm");
    EXPECT_NE(std::string::npos,
              text.find("<TR><TD BGCOLOR=\"paleturquoise\" ALIGN=LEFT><A HREF=\"zeb.htm#n3\">class Pair&lt;A&amp;,"
                        "&quot;B&quot;&gt;</A></TD><TD BGCOLOR=\"seashell\" ALIGN=RIGHT>0.500</TD>"));
    // A struct with a body and members is still not a class for this page.
    EXPECT_EQ(std::string::npos, text.find("struct point"));
    EXPECT_EQ("", html_complaints("zeboom.htm"));
}

TEST_F(HtmlPages, RtfFileIndexAsExpected)
{
    build_model();
    rtf_stream = fopen("zeb.rtf", "w");
    rtf_write_file_index(items.data());
    // Three more keywords go to the same stream, two with a tag and one without, so one expected
    // file covers them and the index.
    rtf_write_tag_keyword("struct point");
    rtf_write_tag_keyword("interface I");
    rtf_write_tag_keyword("point");
    expect_matches_file(mask_output(close_and_read(rtf_stream, "zeb.rtf")), "pages/unit/zeb.rtf");
}

TEST_F(HtmlPages, OpeningPagesStopsAtFirstFailure)
{
    html_dir = "out";
    fs::create_directories("out/zebfiles.htm");
    fs::create_directories("out/zebfiles.ht");
    EXPECT_FALSE(html_open_page_streams());
    EXPECT_NE(std::string::npos, messages.find("\nerror opening HTML output file zebfiles.htm: ")) << messages;
    EXPECT_EQ('\n', messages.back()) << messages;   // the system's text ends the line
    EXPECT_EQ(nullptr, html_calltree_stream);
    EXPECT_EQ(nullptr, html_names_stream);
    // The cross-reference page would be opened after the files page, so it must not even exist.
    EXPECT_FALSE(fs::exists("out/zebxref.htm"));
    // The other directory stays, so freeing the .htm name alone is enough for the second attempt.
    fs::remove("out/zebfiles.htm");
    EXPECT_TRUE(html_open_page_streams());
    // The class and metrics pages are not opened with the default options, so their streams stay
    // null.
    EXPECT_TRUE(html_stat_stream && html_xref_stream && !html_class_stream && !html_metrics_stream);
    html_close_page_streams();
    EXPECT_EQ(nullptr, html_stat_stream);
}

// A page whose text cannot be written is named with the system's reason and
// fails the run; the writing goes on, and the other pages close cleanly.
TEST_F(HtmlPages, PageThatCannotBeWrittenFailsTheRunAndTheOthersClose)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    output_run_start();
    html_dir = "out";
    fs::create_directories("out");
    ASSERT_TRUE(html_open_page_streams());
    // The real stream is closed first, since overwriting the pointer would leak it.
    fclose(html_names_stream);
    html_names_stream = fopen("/dev/full", "w");
    ASSERT_TRUE(html_names_stream);
    // Ties the new stream to the page's path, which is why the error names out/zebnames.htm and
    // not the device.
    output_track(html_names_stream, "out/zebnames.htm");
    // This has to precede the first write. With a buffer the short text would fail only when
    // flushed at the close.
    setvbuf(html_names_stream, nullptr, _IONBF, 0);   // fails at the write itself
    EXPECT_NO_THROW(html_write_goto_links(html_names_stream));
    EXPECT_NO_THROW(html_write_goto_links(html_xref_stream));
    EXPECT_NO_THROW(html_close_page_streams());
    EXPECT_EQ(nullptr, html_names_stream);
    EXPECT_TRUE(output_failed);
    EXPECT_NE(std::string::npos, messages.find("error writing out/zebnames.htm: No space left on device\n"))
        << messages;
    EXPECT_EQ(std::string::npos, messages.find("disk full")) << messages;
    EXPECT_EQ(std::string::npos, messages.find("zebxref")) << messages;
    // TearDown does not touch the output state, so the failure is cleared here before the next
    // test.
    output_run_start();
}
