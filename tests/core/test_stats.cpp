// Statistics report: run summary, FILE INFORMATION in text, RTF and HTML,
// DIRECTORY INFORMATION and the scanned file list, over a file table built
// by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/pageframe.h"
#include "stree/settings.h"
#include "core/stats.h"
#include "support/test_support.h"
#include "core/bridge.h"
#include "stree/engine.h"
#include "stree/html_pages.h"
#include "stree/model.h"

namespace fs = std::filesystem;

namespace {

// Filled by position in brace lists, so the member order is part of every add() call:
// {"/src/main.c", FILE_SCANNED, 1000, 50, 200, 40, ...} means 1000 bytes, 50 lines, 200 comment
// bytes and 40 lines of code.
struct FileSpec {
    const char *path;
    uint32_t flags, size, lines, comment, loc, pp_lines, pp_cond, items, multi;
};

class Stats : public ::testing::Test {
protected:
    // The modules keep their state in globals, so each test starts by resetting them. Page names
    // are built only after the resets.
    void SetUp() override
    {
        opt_reset_settings();
        files_reset_state();
        pageframe_reset_state();
        html_pages_reset_state();
        stats_reset_state();
        html_build_page_names();
        // The bases lie 1000 apart, so a topic number in the RTF output shows which base it was
        // counted from.
        rtf_xref_topic_base = 1000;
        rtf_file_topic_base = 2000;
        rtf_stat_topic_base = 3000;
        rtf_class_topic_base = 4000;
        multiple_defined_count = 0;
        console_bridge::capture = &messages;
    }
    void TearDown() override
    {
        // The capture points at a member of the fixture, so it must be dropped before the fixture
        // is destroyed.
        console_bridge::capture = nullptr;
        if (list_stream)
            fclose(list_stream);
        list_stream = nullptr;
        pageframe_free_state();
        html_pages_free_state();
        files_free_state();
        opt_free_settings();
    }
    // Enters the path in the file table and overwrites the record's figures. Numbers follow the
    // order of the calls, which lets a test see a later renumbering.
    FileRecord *add(const FileSpec &s)
    {
        FileRecord *f = file_find_or_add(s.path);
        f->flags = s.flags;
        f->size = s.size;
        f->lines = s.lines;
        f->comment_bytes = s.comment;
        f->loc = s.loc;
        f->pp_lines = s.pp_lines;
        f->pp_cond = s.pp_cond;
        f->item_count = s.items;
        f->multi_defs = s.multi;
        f->number = ++numbered;
        return f;
    }
    // The owner of a relation is passed through the global src_top_file, which is null again
    // afterwards. The count is then overwritten, so even 0 can be set.
    static void include(FileRecord *owner, FileRecord *file, uint32_t count)
    {
        src_top_file = owner;
        src_add_include_relation(file)->count = count;
        src_top_file = nullptr;
    }
    // Two sources, two headers (one included twice, one only in the include
    // tree), the pseudo file of "-D" links.
    void build_project()
    {
        FileRecord *main_c = add({"/src/main.c", FILE_SCANNED, 1000, 50, 200, 40, 5, 2, 3, 2});
        // Comment bytes (400) exceed the size (300) and code lines (25) exceed the lines (20),
        // which gives the clamps something to cut.
        FileRecord *longer = add({"/src/verylongfilename.c", FILE_SCANNED, 300, 20, 400, 25, 0, 0, 0, 0});
        FileRecord *defs = add({"/inc/defs.h", FILE_INCLUDED, 200, 10, 50, 8, 3, 1, 2, 0});
        FileRecord *util = add({"/inc/a_really_long_header_name.h", FILE_INCLUDED, 100, 5, 0, 5, 1, 0, 0, 0});
        FileRecord *pseudo = add({"/x/pseudo", FILE_SCANNED, 7, 7, 0, 7, 0, 0, 1, 0});
        // The record owns its directory string, so the old one is freed before the marker that
        // makes this a pseudo file takes its place.
        free(pseudo->dir);
        pseudo->dir = mem_strdup(FILE_PSEUDO_DIR);
        include(main_c, defs, 2);
        include(main_c, util, 0);
        include(longer, defs, 1);
    }
    std::string messages;
    uint32_t numbered = 0;
    // Built before SetUp and destroyed after TearDown, so it outlives every stream a test opens by
    // relative name.
    ScratchDir scratch;
};

} // namespace

TEST_F(Stats, RunSummaryCountsFilesAndScannedIncludes)
{
    // Without includes the scanned totals equal the processed ones, and the summary leaves out the
    // part in parentheses.
    add({"/src/one.c", FILE_SCANNED, 120, 10, 0, 10, 0, 0, 0, 0});
    stats_print_run_summary();
    EXPECT_EQ("1 source file with 120 bytes and 10 lines processed\n", messages);
    messages.clear();
    // one.c stays in the table: 120 + 1000 + 300 = 1420 bytes and 10 + 50 + 20 = 80 lines. The
    // pseudo file's 7 bytes and 7 lines are not counted.
    build_project();
    stats_print_run_summary();
    // Included bytes count size x count, lines count lines x max(count, 1).
    EXPECT_EQ("3 source files with 1420 bytes and 80 lines processed (2020 bytes and 115 lines scanned)\n",
              messages);
    // 1420 + 200 x 2 + 200 x 1 + 100 x 0 = 2020 bytes; 80 + 10 x 2 + 10 x 1 + 5 x 1 = 115 lines.
    EXPECT_EQ(2020u, scan_bytes_total);
    EXPECT_EQ(115u, scan_lines_total);
}

TEST_F(Stats, ScanTotalsAndClamps)
{
    build_project();
    stats_compute_scan_totals();
    FileRecord *main_c = file_find_by_name("main.c");
    FileRecord *longer = file_find_by_name("verylongfilename.c");
    FileRecord *defs = file_find_by_name("defs.h");
    EXPECT_EQ(1000u + 400u, main_c->total_bytes);
    // The header with count 0 adds its 5 lines here, though it adds no bytes to the total above.
    EXPECT_EQ(50u + 20u + 5u, main_c->total_lines);
    EXPECT_EQ(2u, main_c->included_files);
    // The sum of the counts, 2 + 0, while included_files counts the relations. Both happen to be
    // 2.
    EXPECT_EQ(2u, main_c->inclusions);
    EXPECT_EQ(300u, longer->comment_bytes);   // cut to the size
    EXPECT_EQ(20u, longer->loc);              // cut to the lines
    EXPECT_EQ(0u, defs->total_bytes);         // only included
    EXPECT_EQ(1400u + 500u, scan_bytes_total);
}

TEST_F(Stats, FileInformationInTextRtfAndHtmlAsExpected)
{
    build_project();
    multiple_defined_count = 1;
    list_stream = fopen("zeb.lst", "w");
    rtf_stream = fopen("zeb.rtf", "w");
    html_stat_stream = fopen("zebstat.htm", "w");
    ASSERT_TRUE(list_stream && rtf_stream && html_stat_stream);
    // Scan and directory totals are computed before the two writers run.
    stats_compute_scan_totals();
    stats_collect_directory_totals();
    stats_write_report("data types", true);
    stats_write_directory_report("types");
    expect_matches_file(mask_output(close_and_read(list_stream, "zeb.lst")), "stats/zeb.lst");
    expect_matches_file(mask_output(close_and_read(rtf_stream, "zeb.rtf")), "stats/zeb.rtf");
    expect_matches_file(mask_output(close_and_read(html_stat_stream, "zebstat.htm")), "stats/zebstat.htm");
    EXPECT_NE(std::string::npos, messages.find("writing file information\n"));
    EXPECT_NE(std::string::npos, messages.find("writing directory information\n"));
    // The file table's own pass leaves the run totals at its scan figures.
    EXPECT_EQ(1000u + 400u + 100u + 300u + 200u, scan_bytes_total);
}

TEST_F(Stats, EmptyTableWritesNoTitleButClosesPages)
{
    list_stream = fopen("zeb.lst", "w");
    html_stat_stream = fopen("zebstat.htm", "w");
    stats_write_report("data types", true);
    stats_collect_directory_totals();
    stats_write_directory_report("types");
    EXPECT_EQ("", close_and_read(list_stream, "zeb.lst"));
    std::string html = close_and_read(html_stat_stream, "zebstat.htm");
    // The table is closed and the footer written even though no file gave a row.
    EXPECT_NE(std::string::npos, html.find("</TR>\n</TABLE>\n<HR>\nHTML file built "));
    EXPECT_EQ("", messages);
}

TEST_F(Stats, FileListByDirectoryThenTableBackInNameOrder)
{
    build_project();
    option_word_c |= OPT_FILES_BY_DIR;
    stats_write_file_list();
    EXPECT_EQ("writing scanned file list ZEBFILES.LST\n", messages);
    EXPECT_EQ("/inc/a_really_long_header_name.h\n/inc/defs.h\n/src/main.c\n/src/verylongfilename.c\n",
              read_file("ZEBFILES.LST"));
    std::string order;
    for (FileRecord *f = file_table; f; f = f->next)
        order += std::to_string(f->number) + ":" + f->name + " ";
    // Entered as main.c 1, verylongfilename.c 2, defs.h 3, the long header 4 and pseudo 5, the
    // records are now linked and numbered by name. The pseudo file takes number 4 although the
    // list omits it.
    EXPECT_EQ("1:a_really_long_header_name.h 2:defs.h 3:main.c 4:pseudo 5:verylongfilename.c ", order);

    // Both orders give the same list for these files, since the names under /inc also sort before
    // those under /src.
    option_word_c = (option_word_c & ~OPT_FILES_BY_DIR) | OPT_FILES_BY_NAME;
    stats_write_file_list();
    EXPECT_EQ("/inc/a_really_long_header_name.h\n/inc/defs.h\n/src/main.c\n/src/verylongfilename.c\n",
              read_file("ZEBFILES.LST"));
}

TEST_F(Stats, FileListThatCannotBeOpenedIsReported)
{
    // A directory of the same name makes opening the list for writing fail.
    fs::create_directory("ZEBFILES.LST");
    stats_write_file_list();
    EXPECT_EQ(0u, messages.find("error opening ZEBFILES.LST: ")) << messages;
    // The report is a single line, ended by its only newline.
    EXPECT_EQ(1, std::count(messages.begin(), messages.end(), '\n')) << messages;
    EXPECT_EQ('\n', messages.back()) << messages;
    EXPECT_TRUE(fs::is_directory("ZEBFILES.LST"));
}
