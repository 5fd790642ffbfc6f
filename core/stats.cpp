// Statistics report and scanned-file list.
#include "core/stats.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/outputs.h"
#include "core/pageframe.h"
#include "core/poll.h"
#include "core/settings.h"
#include "core/utils.h"
#include "core/engine.h"

// text_totals reads this as the number of distinct names behind the multiple definitions. Nothing
// in this file changes it.
uint32_t multiple_defined_count = 0;
// This sum and the next are shared by the reports here. stats_print_run_summary,
// stats_compute_scan_totals and stats_write_report each clear and refill them, so a reader such as
// stats_write_run_time_report sees the result of whichever ran last.
uint64_t scan_bytes_total = 0;
uint64_t scan_lines_total = 0;

namespace {

// A record without a directory counts as a real file. The null test must come first because strcmp
// may not be given a null pointer.
bool is_pseudo(const FileRecord *f)
{
    return f->dir && strcmp(f->dir, FILE_PSEUDO_DIR) == 0;
}

// Narrower than participates: a file that was merely included fails this test, yet still gets a
// row in the report.
bool is_scanned(const FileRecord *f)
{
    return (f->flags & FILE_SCANNED) && !is_pseudo(f);
}

// A file takes part in the statistics when it was scanned or included.
bool participates(const FileRecord *f)
{
    return (f->flags & (FILE_SCANNED | FILE_INCLUDED)) && !is_pseudo(f);
}

// Turns a null string into an empty one, so that strlen and the %s conversions below always get a
// valid pointer.
const char *text_of(const char *s)
{
    return s ? s : "";
}

// Variadic calls do not convert arguments to fit the format, so 64-bit sums must be cast to match
// %lu.
unsigned long ul(uint64_t v)
{
    return static_cast<unsigned long>(v);
}

// Column heading shared by the text and RTF lists. Both print it straight after a FILE column
// padded to the name width, so its spacing has to follow the number widths in text_row and
// rtf_row.
const char kHeader[] =
    "     SIZE/ SCANNED         LINES/SCANNED         ITEMS         <PATH>   (CODE SIZE, CODE RATIO, "
    "LOC, LOC RATIO, PP-LINES, PP-LINES RATIO, PP-COND, PP-COND RATIO)";

// Holds just the opening tag; the code that uses it adds the cell text and the closing tag.
const char kTh[] = "<TH BGCOLOR=\"paleturquoise\">";
// The dot has the same colour as the background, so the cell looks blank although it has content.
const char kThEmpty[] = "<TH BGCOLOR=\"paleturquoise\"><FONT COLOR=\"paleturquoise\">.</FONT></TH>";

} // namespace

// Reports two pairs of sums: the plain sizes of the scanned files, and the amount read when
// included files are counted again for each inclusion. A file of 1000 bytes and 40 lines that
// includes a header of 200 bytes and 10 lines three times gives 1000 bytes and 40 lines processed,
// but 1600 bytes and 70 lines scanned.
void stats_print_run_summary()
{
    scan_bytes_total = 0;
    scan_lines_total = 0;
    uint32_t count = 0;
    uint64_t bytes = 0, lines = 0;
    for (FileRecord *f = file_table; f; f = f->next) {
        poll_gui_events();
        if (!is_scanned(f))
            continue;
        ++count;
        bytes += f->size;
        lines += f->lines;
        scan_bytes_total += f->size;
        scan_lines_total += f->lines;
        for (IncludeRelation *r = f->includes; r; r = r->next()) {
            scan_bytes_total += uint64_t(r->file()->size) * r->count;
            scan_lines_total += uint64_t(r->file()->lines) * std::max<uint32_t>(r->count, 1);
        }
    }
    msg_progress("%u source file%s with %lu bytes and %lu lines processed", count, count == 1 ? "" : "s",
                 ul(bytes), ul(lines));
    // Without includes both pairs are equal, and the second message would just repeat the first.
    if (scan_bytes_total != bytes || scan_lines_total != lines)
        msg_progress(" (%lu bytes and %lu lines scanned)", ul(scan_bytes_total), ul(scan_lines_total));
    msg_progress("\n");
}

// Fills the per-file totals that stats_collect_directory_totals adds up, so it has to run before
// that function. Starting from zero for each record makes it repeatable.
void stats_compute_scan_totals()
{
    scan_bytes_total = 0;
    scan_lines_total = 0;
    for (FileRecord *f = file_table; f; f = f->next) {
        poll_gui_events();
        f->total_bytes = 0;
        f->total_lines = 0;
        f->included_files = 0;
        f->inclusions = 0;
        // Keeps comment bytes within the file size and LOC within the line count. Later
        // subtractions such as size minus comment are unsigned and would wrap to a huge value
        // otherwise, and the ratios would leave the range 0 to 1.
        if (f->comment_bytes > f->size)
            f->comment_bytes = f->size;
        if (f->loc > f->lines)
            f->loc = f->lines;
        // A file that was not scanned keeps the zeros set above. Its text is already counted
        // through the include relations of the files that include it.
        if (is_scanned(f)) {
            f->total_bytes = f->size;
            f->total_lines = f->lines;
            for (IncludeRelation *r = f->includes; r; r = r->next()) {
                // The size is widened before the multiplication so that the product is formed in
                // 64 bits: 3,000,000 bytes included 2,000 times make 6,000,000,000, which does not
                // fit in 32 bits.
                f->total_bytes += uint64_t(r->file()->size) * r->count;
                f->total_lines += uint64_t(r->file()->lines) * std::max<uint32_t>(r->count, 1);
                // Counts relations here and single inclusions on the next line. Two relations with
                // counts 1 and 3 give 2 included files and 4 inclusions.
                f->included_files += 1;
                f->inclusions += r->count;
            }
        }
        if (participates(f)) {
            scan_bytes_total += f->total_bytes;
            scan_lines_total += f->total_lines;
        }
    }
}

// Groups the participating files by directory. The figures are added to the entry found, not
// assigned, so a second run over entries that still hold sums would count the files twice.
void stats_collect_directory_totals()
{
    for (FileRecord *f = file_table; f; f = f->next) {
        poll_gui_events();
        if (!participates(f))
            continue;
        // Files with a null directory are gathered under the empty path.
        DirectoryStats *d = dirstats_find_or_add(text_of(f->dir));
        uint32_t comment = std::min(f->comment_bytes, f->size);
        d->files += 1;
        d->bytes += f->size;
        d->total_bytes += f->total_bytes;
        d->lines += f->lines;
        d->total_lines += f->total_lines;
        d->items += f->item_count;
        // The comment size was capped at the file size above, so this unsigned difference cannot
        // go below zero.
        d->code_bytes += f->size - comment;
        d->loc += f->loc;
    }
    dirstats_sort();
}

namespace {

// One row of the FILE INFORMATION table, computed once for the three formats.
struct FileRow {
    const FileRecord *file;
    uint32_t number;
    const char *name, *dir;
    bool scanned;
    uint64_t scan_bytes = 0, scan_lines = 0;
    uint32_t includes = 0, inclusions = 0;
    uint32_t comment, code_bytes;
    double code_ratio, loc_ratio, pp_lines_ratio, pp_cond_ratio;
};

// Works out the derived figures of one file without changing the record. The number is the
// position in the report, starting at 1, and the text list relies on that to know when to print
// its heading.
FileRow make_file_row(const FileRecord *f, uint32_t number)
{
    FileRow r{};
    r.file = f;
    r.number = number;
    r.name = text_of(f->name);
    r.dir = text_of(f->dir);
    r.scanned = (f->flags & FILE_SCANNED) != 0;
    // For a file that was only included, the scan figures and include counts stay zero and the
    // writers mark the row as included.
    if (r.scanned) {
        r.scan_bytes = f->size;
        r.scan_lines = f->lines;
        for (IncludeRelation *rel = f->includes; rel; rel = rel->next()) {
            // A relation with a count of zero is taken as one inclusion, so a listed include file
            // always adds its size and lines.
            uint32_t c = std::max<uint32_t>(rel->count, 1);
            r.scan_bytes += uint64_t(rel->file()->size) * c;
            r.scan_lines += uint64_t(rel->file()->lines) * c;
            r.includes += 1;
            r.inclusions += c;
        }
    }
    r.comment = std::min(f->comment_bytes, f->size);
    r.code_bytes = f->size - r.comment;
    // With 1000 bytes of which 250 are comment, code_bytes is 750 and the ratio 0.75. For an empty
    // file the divisor 1 avoids a division by zero and the ratio comes out as 1.
    r.code_ratio = 1.0 - static_cast<double>(r.comment) / (f->size ? f->size : 1);
    // An empty file divides by 1, not 0, in the three line ratios that follow.
    uint32_t line_base = f->lines ? f->lines : 1;
    r.loc_ratio = static_cast<double>(f->loc) / line_base;
    r.pp_lines_ratio = f->pp_lines * 100.0 / line_base;
    r.pp_cond_ratio = f->pp_cond * 100.0 / line_base;
    return r;
}

// The sums over the rows.
struct FileTotals {
    uint32_t rows = 0, scanned_files = 0, included_only = 0;
    uint64_t scanned_bytes = 0, scanned_lines = 0, included_bytes = 0, included_lines = 0;
    uint64_t size = 0, lines = 0, comment = 0;
    uint32_t items = 0, multi = 0, files_with_items = 0;
    uint32_t incl_sum = 0, incl_min = 0, incl_max = 0;
    bool incl_seen = false;
    uint64_t code = 0, loc = 0, pp_lines = 0, pp_cond = 0;
    // The minimum starts at the top of the ratio range and the maximum at the bottom, so the first
    // scanned file replaces both.
    double loc_ratio_sum = 0, ratio_sum = 0, ratio_min = 1, ratio_max = 0;
    uint32_t ratio_count = 0;

    // The caller must clear the global scan totals before the first row, because this adds to
    // them. Without with_code the code, LOC and ratio sums stay zero.
    void add(const FileRow &r, bool with_code)
    {
        const FileRecord *f = r.file;
        if (r.scanned) {
            ++scanned_files;
            scanned_bytes += f->size;
            scanned_lines += f->lines;
            incl_sum += r.includes;
            // The first scanned file sets the minimum directly; starting from 0 would hold it at 0
            // for good. Include counts of 3, 1 and 5 give a minimum of 1, a maximum of 5 and a sum
            // of 9.
            incl_min = incl_seen ? std::min(incl_min, r.includes) : r.includes;
            incl_max = std::max(incl_max, r.includes);
            incl_seen = true;
        } else {
            ++included_only;
            included_bytes += f->size;
            included_lines += f->lines;
        }
        size += f->size;
        lines += f->lines;
        comment += r.comment;
        items += f->item_count;
        multi += f->multi_defs;
        if (f->item_count)
            ++files_with_items;
        scan_bytes_total += r.scan_bytes;
        scan_lines_total += r.scan_lines;
        pp_lines += f->pp_lines;
        pp_cond += f->pp_cond;
        if (with_code) {
            code += r.code_bytes;
            loc += f->loc;
            loc_ratio_sum += r.loc_ratio;
            // Code ratios are averaged over scanned files, so they have a count of their own. The
            // LOC ratio above is summed over every row and later divided by the row count.
            if (r.scanned) {
                ratio_sum += r.code_ratio;
                ratio_min = std::min(ratio_min, r.code_ratio);
                ratio_max = std::max(ratio_max, r.code_ratio);
                ++ratio_count;
            }
        }
    }
};

// ---- main text list ----

void text_row(FILE *s, const FileRow &r, int width, const char *label, bool code)
{
    const FileRecord *f = r.file;
    // The heading comes with the first row, so a run without participating files leaves the text
    // list untouched.
    if (r.number == 1) {
        list_write_boxed_title(s, "FILE INFORMATION", -1, 1, 1);
        checked_fprintf(s, "\n%-*.*s%s", width, width, "FILE", kHeader);
    }
    checked_fputs("\n", s);
    checked_fprintf(s, "%-*.*s:%8lu/%8lu bytes,%7lu/%7lu lines,%4u", width, width, r.name, ul(f->size),
                    ul(r.scan_bytes), ul(f->lines), ul(r.scan_lines), f->item_count);
    if (f->multi_defs)
        checked_fprintf(s, " (+%u)", f->multi_defs);
    checked_fprintf(s, " %s", label);
    if (r.scanned && r.includes) {
        checked_fprintf(s, " (* %u files included", r.includes);
        // The second figure is left out when each file was included once, as it would repeat the
        // first.
        if (r.inclusions != r.includes)
            checked_fprintf(s, ", %u inclusions", r.inclusions);
        checked_fputs(" *)", s);
    } else if (!r.scanned) {
        checked_fputs(" (* included *)", s);
    }
    checked_fprintf(s, " <%s>", r.dir);
    if (code) {
        checked_fprintf(s, " (%lu, %.2f %%, %lu, %.2f %%", ul(r.code_bytes), r.code_ratio * 100, ul(f->loc),
                        r.loc_ratio * 100);
        checked_fprintf(s, ", %u, %.2f %%, %u, %.2f %%", f->pp_lines, r.pp_lines_ratio, f->pp_cond,
                        r.pp_cond_ratio);
        checked_fputs(")", s);
    }
}

// Must be called with at least one row, because the average LOC ratio divides by the row count.
// The scanned sums come from the globals, so nothing may recompute those between the row loop and
// this call.
void text_totals(FILE *s, const FileTotals &t, int width, const char *label, bool code)
{
    checked_fputs("\n\n", s);
    checked_fprintf(s, "%-*.*s:%8lu/%8lu bytes,%7lu/%7lu lines,%4u", width, width, "TOTAL", ul(t.size),
                    ul(scan_bytes_total), ul(t.lines), ul(scan_lines_total), t.items);
    if (t.multi)
        checked_fprintf(s, " (+%u)", t.multi);
    checked_fprintf(s, " %s in %u of %u files\n\n", label, t.files_with_items, t.rows);
    checked_fprintf(s, "source files:  %4u, %8lu bytes, %7lu lines\n", t.rows - t.included_only,
                    ul(t.scanned_bytes), ul(t.scanned_lines));
    checked_fprintf(s, "include files: %4u, %8lu bytes, %7lu lines\n", t.included_only, ul(t.included_bytes),
                    ul(t.included_lines));
    checked_fprintf(s, "total number of %s defined: %u", label, t.items + t.multi);
    if (t.multi)
        checked_fprintf(s, " (%u+%u)", t.items, t.multi);
    checked_fputs("\n", s);
    if (t.multi) {
        uint32_t m = multiple_defined_count;
        // Each of the multiply defined names has one first definition besides the extra ones. With
        // 3 extra definitions of 2 names the line reads 3 multiple definitions of 2 at 5 (2+3)
        // places.
        checked_fprintf(s, "with %u multiple definitions of %u %s at %u (%u+%u) places\n", t.multi, m, label,
                        t.multi + m, m, t.multi);
    }
    if (t.incl_sum)
        checked_fprintf(s, "average number of included files for every source file: %.2f  [%u ... %u]\n",
                        static_cast<double>(t.incl_sum) / (t.scanned_files ? t.scanned_files : 1),
                        t.incl_seen ? t.incl_min : 0, t.incl_max);
    if (code) {
        // Both sums cover the same rows and no row has more comment than size, so the difference
        // cannot wrap.
        checked_fprintf(s, "program code: %lu bytes, program comment: %lu bytes\n", ul(t.size - t.comment),
                        ul(t.comment));
        // This ratio is weighted by size, unlike the next one, which gives every scanned file the
        // same weight. Files of 100 and 900 bytes with code ratios 1.0 and 0.5 give 0.550 here and
        // 0.750 there.
        checked_fprintf(s, "total average program code/filesize ratio %5.3f\n",
                        1.0 - static_cast<double>(t.comment) / (t.size ? t.size : 1));
        checked_fprintf(s, "average scanned program code/filesize ratio %5.3f  [%5.3f ... %5.3f]\n",
                        t.ratio_sum / (t.ratio_count ? t.ratio_count : 1), t.ratio_min, t.ratio_max);
        checked_fprintf(s, "total LOC: %lu, average LOC ratio: %5.3f\n", ul(t.loc), t.loc_ratio_sum / t.rows);
        checked_fputs("see exact file values above: ... (code bytes, code/filesize ratio)\n", s);
    }
    checked_fputs("\n", s);
}

// ---- RTF statistics topic ----

void rtf_head(FILE *s, int width)
{
    rtf_begin_statistics_topic();
    checked_fputs("{\\b      ", s);
    checked_fprintf(s, "%-*.*s%s", width, width, "FILE", kHeader);
    checked_fputs(" }", s);
}

void rtf_row(FILE *s, const FileRow &r, int width, const char *label, bool code)
{
    const FileRecord *f = r.file;
    // Files with items link to their own topic, and those without share the base topic. With a
    // base of 1000, file number 7 links to 1007 if it has items and to 1000 if not.
    uint32_t topic = rtf_file_topic_base + (f->item_count ? f->number : 0);
    // The name stands whole in its link; the padding fills it to the column
    // width, none for a longer only-included name.
    int pad = std::max(0, width - static_cast<int>(strlen(r.name)));
    checked_fprintf(s, "{\n\\par}{%-5u}{\\uldb ", r.number);
    // Double-underlined text followed directly by hidden text is a jump in Windows Help: the name
    // is what shows and the hidden number is the target. The group opened last stays open until
    // the final brace of the row.
    checked_fprintf(s, "%s}{\\v %lu}{%-*.*s:%8lu/%8lu bytes,%7lu/%7lu lines,%4u", rtf_escape(r.name).c_str(),
                    ul(topic), pad, pad, "", ul(f->size), ul(r.scan_bytes), ul(f->lines), ul(r.scan_lines),
                    f->item_count);
    if (f->multi_defs)
        checked_fprintf(s, " (+%u)", f->multi_defs);
    checked_fprintf(s, " %s", rtf_escape(label).c_str());
    if (r.scanned && r.includes) {
        checked_fprintf(s, " (* %u files included", r.includes);
        if (r.inclusions != r.includes)
            checked_fprintf(s, ", %u inclusions", r.inclusions);
        checked_fputs(" *)", s);
    } else if (!r.scanned) {
        checked_fputs(" (* included *)", s);
    }
    checked_fprintf(s, " <%s>", rtf_escape_unc_path(r.dir));
    if (code) {
        checked_fprintf(s, " (%lu, %.2f %%, %lu, %.2f %%", ul(r.code_bytes), r.code_ratio * 100, ul(f->loc),
                        r.loc_ratio * 100);
        checked_fprintf(s, ", %u, %.2f %%, %u, %.2f %%", f->pp_lines, r.pp_lines_ratio, f->pp_cond,
                        r.pp_cond_ratio);
        checked_fputs(")", s);
    }
    checked_fputs("}", s);
}

// Gives just the sums; the averages and code figures are left to text_totals. The leading spaces
// line it up with the heading and rows.
void rtf_totals(FILE *s, const FileTotals &t, int width, const char *label)
{
    checked_fputs("{\n\\par}{\\b      ", s);
    checked_fprintf(s, "%-*.*s:%8lu/%8lu bytes,%7lu/%7lu lines,%4u", width, width, "TOTAL", ul(t.size),
                    ul(scan_bytes_total), ul(t.lines), ul(scan_lines_total), t.items);
    if (t.multi)
        checked_fprintf(s, " (+%u)", t.multi);
    checked_fprintf(s, " %s in %u of %u files", rtf_escape(label).c_str(), t.files_with_items, t.rows);
    checked_fputs("}", s);
}

void rtf_foot(FILE *s)
{
    checked_fputs("{\n\\par}", s);
    rtf_end_topic();
}

// ---- HTML statistics page ----

void html_head(FILE *s, bool code)
{
    std::string title = std::string(product_abbreviation) + " (TM) HTML statistical information";
    html_write_page_head(s, title.c_str(), html_stat_page.c_str());
    html_write_vsrc_script(s);
    checked_fputs("<H2>Statistical Information</H2>\n<HR>\n", s);
    html_write_goto_links(s);
    checked_fputs("<HR>\n<TABLE>\n", s);
    std::string row = std::string("<TR>") + kThEmpty + kTh + "FILE</TH>" + kTh + "FILE SIZE</TH>";
    for (const char *h : {"SCAN SIZE", "FILE LINES", "SCAN LINES", "DATA TYPES", "INCLUDE FILES", "PATH"})
        row += std::string(kTh) + h + "</TH>";
    if (code)
        for (const char *h : {"CODE SIZE", "CODE RATIO", "LOC", "LOC RATIO"})
            row += std::string(kTh) + h + "</TH>";
    for (const char *h : {"PP-LINES", "PP-LINES RATIO", "PP-COND", "PP-COND RATIO"})
        row += std::string(kTh) + h + "</TH>";
    row += "</TR>\n";
    checked_fputs(row.c_str(), s);
}

void html_row(FILE *s, const FileRow &r, bool code)
{
    const FileRecord *f = r.file;
    checked_fputs("<TR>", s);
    checked_fprintf(s, "<TD BGCOLOR=\"paleturquoise\">%s%u</A></TD>", html_vsrc_link(r.dir, r.name, 0).c_str(),
                    r.number);
    checked_fprintf(s, "<TD BGCOLOR=\"seashell\" ALIGN=LEFT><A HREF=\"%s#f%u\">%s</A></TD>",
                    html_escape(html_files_page).c_str(), html_file_anchor_number(f), html_escape(r.name).c_str());
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (uint64_t v : {uint64_t(f->size), r.scan_bytes, uint64_t(f->lines), r.scan_lines})
        checked_fprintf(s, "<TD BGCOLOR=\"seashell\" ALIGN=RIGHT>%lu</TD>", ul(v));
    checked_fprintf(s, "<TD BGCOLOR=\"seashell\" ALIGN=CENTER>%u", f->item_count);
    if (f->multi_defs)
        checked_fprintf(s, " (+%u)", f->multi_defs);
    checked_fputs("</TD>", s);
    if (r.scanned && r.includes) {
        checked_fprintf(s, "<TD BGCOLOR=\"seashell\" ALIGN=CENTER>%u", r.includes);
        if (r.inclusions != r.includes)
            checked_fprintf(s, ", %u inclusions", r.inclusions);
        checked_fputs("</TD>", s);
    } else if (r.scanned) {
        checked_fputs("<TD BGCOLOR=\"seashell\" ALIGN=CENTER>0</TD>", s);
    } else {
        checked_fputs("<TD BGCOLOR=\"seashell\" ALIGN=CENTER>included</TD>", s);
    }
    checked_fprintf(s, "<TD BGCOLOR=\"seashell\" ALIGN=LEFT>%s</TD>", html_escape(r.dir).c_str());
    if (code) {
        // Figures of files that were only included stand in italics.
        const char *format = r.scanned ? "<TD BGCOLOR=\"seashell\" ALIGN=RIGHT>%lu</TD><TD BGCOLOR=\"seashell\" "
                                         "ALIGN=CENTER>%.2f %%</TD>"
                                       : "<TD BGCOLOR=\"seashell\" ALIGN=RIGHT><I>%lu</I></TD><TD "
                                         "BGCOLOR=\"seashell\" ALIGN=CENTER><I>%.2f %%</I></TD>";
        checked_fprintf(s, format, ul(r.code_bytes), r.code_ratio * 100);
        checked_fprintf(s,
                        "<TD BGCOLOR=\"seashell\" ALIGN=RIGHT>%lu</TD><TD BGCOLOR=\"seashell\" "
                        "ALIGN=CENTER>%.2f %%</TD>",
                        ul(f->loc), r.loc_ratio * 100);
    }
    // The header always has the preprocessor columns.
    checked_fprintf(s,
                    "<TD BGCOLOR=\"seashell\" ALIGN=RIGHT>%u</TD><TD BGCOLOR=\"seashell\" ALIGN=RIGHT>%.2f "
                    "%%</TD><TD BGCOLOR=\"seashell\" ALIGN=RIGHT>%u</TD><TD BGCOLOR=\"seashell\" "
                    "ALIGN=RIGHT>%.2f %%</TD>",
                    f->pp_lines, r.pp_lines_ratio, f->pp_cond, r.pp_cond_ratio);
    checked_fputs("</TR>\n", s);
}

// Columns that have no meaningful sum, such as the path and the ratios, get blank cells so that
// the sums stay under their headings.
void html_totals(FILE *s, const FileTotals &t, bool code)
{
    auto sum_cell = [s](uint64_t v) { checked_fprintf(s, "<TH ALIGN=RIGHT BGCOLOR=\"paleturquoise\">%lu</TH>", ul(v)); };
    checked_fprintf(s, "<TR>%s%sTOTAL</TH>", kThEmpty, kTh);
    for (uint64_t v : {t.size, scan_bytes_total, t.lines, scan_lines_total})
        sum_cell(v);
    checked_fprintf(s, "%s%u", kTh, t.items);
    if (t.multi)
        checked_fprintf(s, " (+%u)", t.multi);
    checked_fprintf(s, " in %u of %u files", t.files_with_items, t.rows);
    checked_fputs("</TH>\n", s);
    checked_fputs(kThEmpty, s);
    checked_fputs(kThEmpty, s);
    if (code) {
        sum_cell(t.code);
        checked_fputs(kThEmpty, s);
        sum_cell(t.loc);
        checked_fputs(kThEmpty, s);
    }
    sum_cell(t.pp_lines);
    checked_fputs(kThEmpty, s);
    sum_cell(t.pp_cond);
    checked_fputs(kThEmpty, s);
    checked_fputs("</TR>\n", s);
}

void html_foot(FILE *s)
{
    checked_fputs("</TABLE>\n", s);
    html_write_page_foot(s);
}

} // namespace

// Makes one pass over the file table and feeds each row to whichever of the three streams is open.
// The totals need no earlier call, as the scan sums are rebuilt here, but the LOC figures are
// taken from the records as they stand.
void stats_write_report(const char *label, bool code)
{
    label = text_of(label);
    FILE *text = list_stream;
    FILE *rtf = rtf_stream;
    FILE *html = html_stat_stream;

    // The name column is at least 12 wide and grows to the longest scanned name. It must be known
    // before the RTF heading is written.
    int width = 12;
    for (FileRecord *f = file_table; f; f = f->next)
        if (is_scanned(f))
            width = std::max(width, static_cast<int>(strlen(text_of(f->name))));

    if (rtf)
        rtf_head(rtf, width);
    if (html)
        html_head(html, code);

    FileTotals totals;
    // FileTotals::add adds to these, so figures left from an earlier computation have to go first.
    scan_bytes_total = 0;
    scan_lines_total = 0;
    for (FileRecord *f = file_table; f; f = f->next) {
        poll_gui_events();
        if (!participates(f))
            continue;
        // The row count is raised before use, so the first row gets number 1.
        FileRow row = make_file_row(f, ++totals.rows);
        if (row.number == 1)
            msg_printf("writing file information\n");
        if (text)
            text_row(text, row, width, label, code);
        if (rtf)
            rtf_row(rtf, row, width, label, code);
        if (html)
            html_row(html, row, code);
        // Placed outside the stream tests, so the sums are complete whichever outputs are open.
        totals.add(row, code);
    }

    // With no rows there is nothing to sum, and text_totals would divide by zero.
    if (totals.rows) {
        if (text)
            text_totals(text, totals, width, label, code);
        if (rtf)
            rtf_totals(rtf, totals, width, label);
        if (html)
            html_totals(html, totals, code);
    }
    // The heads were written even if no row followed, so the feet are too; otherwise the HTML
    // table and the RTF topic would stay open.
    if (html)
        html_foot(html);
    if (rtf)
        rtf_foot(rtf);
}

// Prints what stats_collect_directory_totals gathered, in the order it left the list. With no
// entries neither heading nor trailing blank lines are written.
void stats_write_directory_report(const char *label)
{
    label = text_of(label);
    FILE *text = list_stream;
    int width = 0;
    for (DirectoryStats *d = directory_stats; d; d = d->next)
        width = std::max(width, static_cast<int>(strlen(text_of(d->path))));
    int label_width = static_cast<int>(strlen(label));
    bool first = true;
    for (DirectoryStats *d = directory_stats; d; d = d->next) {
        poll_gui_events();
        if (first) {
            first = false;
            list_write_boxed_title(text, "DIRECTORY INFORMATION", -1, 1, 1);
            // The ITEMS heading is fitted to the length of the label printed in the rows, so the
            // code columns after it stay in line. It is cut if the label is shorter than five
            // characters.
            checked_fprintf(text,
                            "\n%-*.*s  FILES      SIZE/ SCANNED         LINES/SCANNED        %-*.*s       CODE "
                            "SIZE  CODE RATIO    LOC  LOC RATIO",
                            width, width, "DIRECTORY", label_width, label_width, "ITEMS");
            msg_printf("writing directory information\n");
        }
        checked_fputs("\n", text);
        checked_fprintf(text,
                        "%-*.*s:%6lu,%9lu/%8lu bytes,%7lu/%7lu lines,%5u %s,  %8lu,    %6.2f%%, %5lu,   %6.2f%%",
                        width, width, text_of(d->path), ul(d->files), ul(d->bytes), ul(d->total_bytes),
                        ul(d->lines), ul(d->total_lines), d->items, label, ul(d->code_bytes),
                        d->code_bytes * 100.0 / (d->bytes ? d->bytes : 1), ul(d->loc),
                        d->loc * 100.0 / (d->lines ? d->lines : 1));
    }
    if (!first)
        checked_fputs("\n\n", text);
}

// Writes one path per line, leaving out pseudo files but not testing whether a file was scanned. A
// failed open returns before the table is sorted, so the order stays as it was.
void stats_write_file_list()
{
    std::string name = std::string(product_abbreviation) + "FILES.LST";
    FILE *f = output_open_reported(name.c_str(), "w", "error opening %s: %s\n");
    if (!f)
        return;
    msg_printf("writing scanned file list %s\n", name.c_str());
    file_sort_and_number((option_word_c & OPT_FILES_BY_NAME) ? 0 : 1);
    for (FileRecord *r = file_table; r; r = r->next) {
        if (is_pseudo(r))
            continue;
        // Directory and name are joined with nothing between them, so the directory text has to
        // end in its own separator.
        checked_fprintf(f, "%s%s\n", text_of(r->dir), text_of(r->name));
    }
    // The sort above may have changed the order and numbers of the shared table. This puts it back
    // to mode 0, since other output, such as the RTF topic links, uses the file numbers.
    file_sort_and_number(0);
    output_close_reported(f, name.c_str());
}

// With both sums at zero the run time report shows no rates until one of the functions above fills
// them again.
void stats_reset_state()
{
    scan_bytes_total = 0;
    scan_lines_total = 0;
}

// Adds the phase times to the end of the named list file and returns false if writing or closing
// it fails. With an empty name no file is opened and the messages are sent with a null stream.
bool stats_write_run_time_report(const std::string &list_name)
{
    FILE *stream = list_name.empty() ? nullptr : output_open(list_name.c_str(), "a");
    struct Phase {
        const char *label;
        uint32_t ms;
        // Marks the phases whose time is set against the amount of source scanned; the others show
        // their time alone.
        bool rates;
    } phases[] = {
        {"preprocessing", time_preprocessing, true},    {"analysis", time_analysis, true},
        {"output", time_output, false},                 {"database read", time_database_read, false},
        {"database write", time_database_write, false}, {"misc.", time_misc, false},
    };
    bool written = true;
    // An abort raised while writing is caught here so that the stream is still closed below and
    // the caller gets false instead of the exception.
    try {
        msg_printf_to(stream, "\nRuntime information [min:sec.msec]");
        uint32_t total = 0;
        for (const Phase &phase : phases) {
            total += phase.ms;
            print_run_time(stream, phase.label, phase.ms);
            // A phase of 0 ms would divide by zero, and empty scan sums would show meaningless
            // rates. Times are in milliseconds, hence the factor 1000: 50,000 lines in 250 ms give
            // 200,000 lines/s.
            if (phase.rates && scan_lines_total && scan_bytes_total && phase.ms) {
                double lines = static_cast<double>(scan_lines_total) * 1000.0 / phase.ms;
                double bytes = static_cast<double>(scan_bytes_total) * 1000.0 / phase.ms;
                msg_printf_to(stream, "  [%lu lines/s, %lu bytes/s]", static_cast<unsigned long>(lines),
                              static_cast<unsigned long>(bytes));
            }
        }
        print_run_time(stream, "total run", total);
        msg_printf_to(stream, "\n");
    } catch (const RunAbort &) {
        written = false;
    }
    // The close result counts as well, because buffered text may reach the disk only then and a
    // full disk can first show up here.
    if (stream && !output_close_reported(stream, list_name.c_str()))
        written = false;
    return written;
}
