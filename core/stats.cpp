// Statistics report and scanned-file list.
#include "core/stats.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/pageframe.h"
#include "core/poll.h"
#include "core/settings.h"
#include "core/utils.h"
#include "stree/html_pages.h"
#include "stree/model.h"

uint32_t scan_bytes_total = 0;
uint32_t scan_lines_total = 0;

namespace {

bool is_pseudo(const FileRecord *f)
{
    return f->dir && strcmp(f->dir, FILE_PSEUDO_DIR) == 0;
}

bool is_scanned(const FileRecord *f)
{
    return (f->flags & FILE_SCANNED) && !is_pseudo(f);
}

// A file takes part in the statistics when it was scanned or included.
bool participates(const FileRecord *f)
{
    return (f->flags & (FILE_SCANNED | FILE_INCLUDED)) && !is_pseudo(f);
}

const char *text_of(const char *s)
{
    return s ? s : "";
}

unsigned long ul(uint32_t v)
{
    return static_cast<unsigned long>(v);
}

const char kHeader[] =
    "     SIZE/ SCANNED         LINES/SCANNED         ITEMS         <PATH>   (CODE SIZE, CODE RATIO, "
    "LOC, LOC RATIO, PP-LINES, PP-LINES RATIO, PP-COND, PP-COND RATIO)";

const char kTh[] = "<TH BGCOLOR=\"paleturquoise\">";
const char kThEmpty[] = "<TH BGCOLOR=\"paleturquoise\"><FONT COLOR=\"paleturquoise\">.</FONT></TH>";

} // namespace

void stats_print_run_summary()
{
    scan_bytes_total = 0;
    scan_lines_total = 0;
    uint32_t count = 0;
    uint32_t bytes = 0, lines = 0;
    for (FileRecord *f = file_table; f; f = f->next) {
        poll_gui_events();
        if (!is_scanned(f))
            continue;
        ++count;
        bytes += f->size;
        lines += f->lines;
        scan_bytes_total += f->size;
        scan_lines_total += f->lines;
        for (IncludeRelation *r = f->includes; r; r = r->next) {
            scan_bytes_total += r->file->size * r->count;
            scan_lines_total += r->file->lines * std::max<uint32_t>(r->count, 1);
        }
    }
    msg_progress("%u source file%s with %lu bytes and %lu lines processed", count, count == 1 ? "" : "s",
                 ul(bytes), ul(lines));
    if (scan_bytes_total != bytes || scan_lines_total != lines)
        msg_progress(" (%lu bytes and %lu lines scanned)", ul(scan_bytes_total), ul(scan_lines_total));
    msg_progress("\n");
}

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
        if (f->comment_bytes > f->size)
            f->comment_bytes = f->size;
        if (f->loc > f->lines)
            f->loc = f->lines;
        if (is_scanned(f)) {
            f->total_bytes = f->size;
            f->total_lines = f->lines;
            for (IncludeRelation *r = f->includes; r; r = r->next) {
                f->total_bytes += r->file->size * r->count;
                f->total_lines += r->file->lines * std::max<uint32_t>(r->count, 1);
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

void stats_collect_directory_totals()
{
    for (FileRecord *f = file_table; f; f = f->next) {
        poll_gui_events();
        if (!participates(f))
            continue;
        DirectoryStats *d = dirstats_find_or_add(text_of(f->dir));
        uint32_t comment = std::min(f->comment_bytes, f->size);
        d->files += 1;
        d->bytes += f->size;
        d->total_bytes += f->total_bytes;
        d->lines += f->lines;
        d->total_lines += f->total_lines;
        d->items += f->item_count;
        d->code_bytes += f->size - comment;
        d->loc += f->loc;
    }
    dirstats_sort();
}

void stats_write_report(const char *label, bool code)
{
    label = text_of(label);
    FILE *text = list_stream;
    FILE *rtf = rtf_stream;
    FILE *html = html_stat_stream;

    int width = 12;
    for (FileRecord *f = file_table; f; f = f->next)
        if (is_scanned(f))
            width = std::max(width, static_cast<int>(strlen(text_of(f->name))));

    if (rtf) {
        rtf_begin_statistics_topic();
        checked_fputs("{\\b      ", rtf);
        checked_fprintf(rtf, "%-*.*s%s", width, width, "FILE", kHeader);
        checked_fputs(" }", rtf);
    }
    if (html) {
        html_write_page_head(html, "ZEB (TM) HTML statistical information", html_stat_page.c_str());
        html_write_vsrc_script(html);
        checked_fputs("<H2>Statistical Information</H2>\n<HR>\n", html);
        html_write_goto_links(html);
        checked_fputs("<HR>\n<TABLE>\n", html);
        std::string row = std::string("<TR>") + kThEmpty + kTh + "FILE</TH>" + kTh + "FILE SIZE</TH>";
        row += std::string(kTh) + "SCAN SIZE</TH>";
        row += std::string(kTh) + "FILE LINES</TH>";
        row += std::string(kTh) + "SCAN LINES</TH>";
        row += std::string(kTh) + "DATA TYPES</TH>";
        row += std::string(kTh) + "INCLUDE FILES</TH>";
        row += std::string(kTh) + "PATH</TH>";
        if (code) {
            row += std::string(kTh) + "CODE SIZE</TH>" + kTh + "CODE RATIO</TH>";
            row += std::string(kTh) + "LOC</TH>" + kTh + "LOC RATIO</TH>";
        }
        row += std::string(kTh) + "PP-LINES</TH>" + kTh + "PP-LINES RATIO</TH>" + kTh + "PP-COND</TH>" + kTh +
               "PP-COND RATIO</TH>";
        row += "</TR>\n";
        checked_fputs(row.c_str(), html);
    }

    // Sums over the rows.
    uint32_t rows = 0, scanned_files = 0, included_only = 0;
    uint32_t scanned_bytes = 0, scanned_lines = 0, included_bytes = 0, included_lines = 0;
    uint32_t size_sum = 0, lines_sum = 0, comment_sum = 0, item_sum = 0, multi_sum = 0, files_with_items = 0;
    uint32_t incl_sum = 0, incl_min = 0, incl_max = 0;
    bool incl_seen = false;
    uint32_t code_sum = 0, loc_sum = 0, pp_lines_sum = 0, pp_cond_sum = 0;
    double loc_ratio_sum = 0, ratio_sum = 0, ratio_min = 1, ratio_max = 0;
    uint32_t ratio_count = 0;
    scan_bytes_total = 0;
    scan_lines_total = 0;

    for (FileRecord *f = file_table; f; f = f->next) {
        poll_gui_events();
        if (!participates(f))
            continue;
        const char *name = text_of(f->name);
        const char *dir = text_of(f->dir);
        bool scanned = (f->flags & FILE_SCANNED) != 0;
        uint32_t number = ++rows;
        if (number == 1) {
            list_write_boxed_title(text, "FILE INFORMATION", -1, 1, 1);
            checked_fprintf(text, "\n%-*.*s%s", width, width, "FILE", kHeader);
            msg_printf("writing file information\n");
        }

        uint32_t scan_bytes = 0, scan_lines = 0, includes = 0, inclusions = 0;
        if (scanned) {
            scan_bytes = f->size;
            scan_lines = f->lines;
            for (IncludeRelation *r = f->includes; r; r = r->next) {
                uint32_t c = std::max<uint32_t>(r->count, 1);
                scan_bytes += r->file->size * c;
                scan_lines += r->file->lines * c;
                includes += 1;
                inclusions += c;
            }
        }

        // Name, sizes, lines and items.
        checked_fputs("\n", text);
        checked_fprintf(text, "%-*.*s:%8lu/%8lu bytes,%7lu/%7lu lines,%4u", width, width, name, ul(f->size),
                        ul(scan_bytes), ul(f->lines), ul(scan_lines), f->item_count);
        if (rtf) {
            uint32_t topic = rtf_file_topic_base + (f->item_count ? f->number : 0);
            // The name stands whole in its link; the padding fills it to the
            // column width, none for a longer only-included name.
            int pad = std::max(0, width - static_cast<int>(strlen(name)));
            checked_fprintf(rtf, "{\n\\par}{%-5u}{\\uldb ", number);
            checked_fprintf(rtf, "%s}{\\v %lu}{%-*.*s:%8lu/%8lu bytes,%7lu/%7lu lines,%4u",
                            rtf_escape(name).c_str(), ul(topic), pad, pad, "", ul(f->size), ul(scan_bytes),
                            ul(f->lines), ul(scan_lines), f->item_count);
        }
        if (html) {
            checked_fputs("<TR>", html);
            checked_fprintf(html, "<TD BGCOLOR=\"paleturquoise\">%s%u</A></TD>",
                            html_vsrc_link(dir, name, 0).c_str(), number);
            checked_fprintf(html, "<TD BGCOLOR=\"seashell\" ALIGN=LEFT><A HREF=\"%s#f%u\">%s</A></TD>",
                            html_escape(html_files_page).c_str(), html_file_anchor_number(f),
                            html_escape(name).c_str());
            for (uint32_t v : {f->size, scan_bytes, f->lines, scan_lines})
                checked_fprintf(html, "<TD BGCOLOR=\"seashell\" ALIGN=RIGHT>%lu</TD>", ul(v));
            checked_fprintf(html, "<TD BGCOLOR=\"seashell\" ALIGN=CENTER>%u", f->item_count);
        }
        if (f->multi_defs) {
            checked_fprintf(text, " (+%u)", f->multi_defs);
            checked_fprintf(rtf, " (+%u)", f->multi_defs);
            checked_fprintf(html, " (+%u)", f->multi_defs);
        }
        checked_fputs("</TD>", html);
        checked_fprintf(text, " %s", label);
        checked_fprintf(rtf, " %s", rtf_escape(label).c_str());

        // Included files.
        if (scanned && includes) {
            checked_fprintf(text, " (* %u files included", includes);
            checked_fprintf(rtf, " (* %u files included", includes);
            checked_fprintf(html, "<TD BGCOLOR=\"seashell\" ALIGN=CENTER>%u", includes);
            if (inclusions != includes) {
                checked_fprintf(text, ", %u inclusions", inclusions);
                checked_fprintf(rtf, ", %u inclusions", inclusions);
                checked_fprintf(html, ", %u inclusions", inclusions);
            }
            checked_fputs("</TD>", html);
            checked_fputs(" *)", text);
            checked_fputs(" *)", rtf);
        } else if (scanned) {
            checked_fputs("<TD BGCOLOR=\"seashell\" ALIGN=CENTER>0</TD>", html);
        } else {
            checked_fputs(" (* included *)", text);
            checked_fputs(" (* included *)", rtf);
            checked_fputs("<TD BGCOLOR=\"seashell\" ALIGN=CENTER>included</TD>", html);
        }

        // Directory.
        checked_fprintf(text, " <%s>", dir);
        checked_fprintf(rtf, " <%s>", rtf_escape_unc_path(dir));
        checked_fprintf(html, "<TD BGCOLOR=\"seashell\" ALIGN=LEFT>%s</TD>", html_escape(dir).c_str());

        // Code, lines of code and preprocessor figures.
        uint32_t comment = std::min(f->comment_bytes, f->size);
        uint32_t code_bytes = f->size - comment;
        double code_ratio = 1.0 - static_cast<double>(comment) / (f->size ? f->size : 1);
        uint32_t line_base = f->lines ? f->lines : 1;
        double loc_ratio = static_cast<double>(f->loc) / line_base;
        double pp_lines_ratio = f->pp_lines * 100.0 / line_base;
        double pp_cond_ratio = f->pp_cond * 100.0 / line_base;
        if (code) {
            for (FILE *s : {text, rtf}) {
                checked_fprintf(s, " (%lu, %.2f %%, %lu, %.2f %%", ul(code_bytes), code_ratio * 100, ul(f->loc),
                                loc_ratio * 100);
                checked_fprintf(s, ", %u, %.2f %%, %u, %.2f %%", f->pp_lines, pp_lines_ratio, f->pp_cond,
                                pp_cond_ratio);
                checked_fputs(")", s);
            }
            if (scanned)
                checked_fprintf(html,
                                "<TD BGCOLOR=\"seashell\" ALIGN=RIGHT>%lu</TD><TD BGCOLOR=\"seashell\" "
                                "ALIGN=CENTER>%.2f %%</TD>",
                                ul(code_bytes), code_ratio * 100);
            else
                checked_fprintf(html,
                                "<TD BGCOLOR=\"seashell\" ALIGN=RIGHT><I>%lu</I></TD><TD BGCOLOR=\"seashell\" "
                                "ALIGN=CENTER><I>%.2f %%</I></TD>",
                                ul(code_bytes), code_ratio * 100);
            checked_fprintf(html,
                            "<TD BGCOLOR=\"seashell\" ALIGN=RIGHT>%lu</TD><TD BGCOLOR=\"seashell\" "
                            "ALIGN=CENTER>%.2f %%</TD>",
                            ul(f->loc), loc_ratio * 100);
        }
        // The header always has the preprocessor columns.
        checked_fprintf(html,
                        "<TD BGCOLOR=\"seashell\" ALIGN=RIGHT>%u</TD><TD BGCOLOR=\"seashell\" ALIGN=RIGHT>%.2f "
                        "%%</TD><TD BGCOLOR=\"seashell\" ALIGN=RIGHT>%u</TD><TD BGCOLOR=\"seashell\" "
                        "ALIGN=RIGHT>%.2f %%</TD>",
                        f->pp_lines, pp_lines_ratio, f->pp_cond, pp_cond_ratio);
        checked_fputs("</TR>\n", html);
        checked_fputs("}", rtf);

        // Sums.
        if (scanned) {
            ++scanned_files;
            scanned_bytes += f->size;
            scanned_lines += f->lines;
            incl_sum += includes;
            incl_min = incl_seen ? std::min(incl_min, includes) : includes;
            incl_max = std::max(incl_max, includes);
            incl_seen = true;
        } else {
            ++included_only;
            included_bytes += f->size;
            included_lines += f->lines;
        }
        size_sum += f->size;
        lines_sum += f->lines;
        comment_sum += comment;
        item_sum += f->item_count;
        multi_sum += f->multi_defs;
        if (f->item_count)
            ++files_with_items;
        scan_bytes_total += scan_bytes;
        scan_lines_total += scan_lines;
        if (code) {
            code_sum += code_bytes;
            loc_sum += f->loc;
            pp_lines_sum += f->pp_lines;
            pp_cond_sum += f->pp_cond;
            loc_ratio_sum += loc_ratio;
            if (scanned) {
                ratio_sum += code_ratio;
                ratio_min = std::min(ratio_min, code_ratio);
                ratio_max = std::max(ratio_max, code_ratio);
                ++ratio_count;
            }
        } else {
            pp_lines_sum += f->pp_lines;
            pp_cond_sum += f->pp_cond;
        }
    }

    if (rows) {
        checked_fputs("\n\n", text);
        checked_fputs("{\n\\par}{\\b      ", rtf);
        checked_fprintf(html, "<TR>%s%sTOTAL</TH>", kThEmpty, kTh);
        for (FILE *s : {text, rtf})
            checked_fprintf(s, "%-*.*s:%8lu/%8lu bytes,%7lu/%7lu lines,%4u", width, width, "TOTAL", ul(size_sum),
                            ul(scan_bytes_total), ul(lines_sum), ul(scan_lines_total), item_sum);
        for (uint32_t v : {size_sum, scan_bytes_total, lines_sum, scan_lines_total})
            checked_fprintf(html, "<TH ALIGN=RIGHT BGCOLOR=\"paleturquoise\">%lu</TH>", ul(v));
        checked_fprintf(html, "%s%u", kTh, item_sum);
        if (multi_sum) {
            checked_fprintf(text, " (+%u)", multi_sum);
            checked_fprintf(rtf, " (+%u)", multi_sum);
            checked_fprintf(html, " (+%u)", multi_sum);
        }
        checked_fprintf(text, " %s in %u of %u files\n\n", label, files_with_items, rows);
        checked_fprintf(rtf, " %s in %u of %u files", rtf_escape(label).c_str(), files_with_items, rows);
        checked_fprintf(html, " in %u of %u files", files_with_items, rows);
        checked_fputs("</TH>\n", html);
        if (html) {
            auto sum_cell = [html](uint32_t v) {
                checked_fprintf(html, "<TH ALIGN=RIGHT BGCOLOR=\"paleturquoise\">%lu</TH>", ul(v));
            };
            checked_fputs(kThEmpty, html);
            checked_fputs(kThEmpty, html);
            if (code) {
                sum_cell(code_sum);
                checked_fputs(kThEmpty, html);
                sum_cell(loc_sum);
                checked_fputs(kThEmpty, html);
            }
            sum_cell(pp_lines_sum);
            checked_fputs(kThEmpty, html);
            sum_cell(pp_cond_sum);
            checked_fputs(kThEmpty, html);
            checked_fputs("</TR>\n", html);
        }

        checked_fprintf(text, "source files:  %4u, %8lu bytes, %7lu lines\n", rows - included_only,
                        ul(scanned_bytes), ul(scanned_lines));
        checked_fprintf(text, "include files: %4u, %8lu bytes, %7lu lines\n", included_only, ul(included_bytes),
                        ul(included_lines));
        checked_fprintf(text, "total number of %s defined: %u", label, item_sum + multi_sum);
        if (multi_sum)
            checked_fprintf(text, " (%u+%u)", item_sum, multi_sum);
        checked_fputs("\n", text);
        if (multi_sum) {
            uint32_t t = multiple_defined_count;
            checked_fprintf(text, "with %u multiple definitions of %u %s at %u (%u+%u) places\n", multi_sum, t,
                            label, multi_sum + t, t, multi_sum);
        }
        if (incl_sum)
            checked_fprintf(text, "average number of included files for every source file: %.2f  [%u ... %u]\n",
                            static_cast<double>(incl_sum) / (scanned_files ? scanned_files : 1),
                            incl_seen ? incl_min : 0, incl_max);
        if (code) {
            checked_fprintf(text, "program code: %lu bytes, program comment: %lu bytes\n",
                            ul(size_sum - comment_sum), ul(comment_sum));
            checked_fprintf(text, "total average program code/filesize ratio %5.3f\n",
                            1.0 - static_cast<double>(comment_sum) / (size_sum ? size_sum : 1));
            checked_fprintf(text, "average scanned program code/filesize ratio %5.3f  [%5.3f ... %5.3f]\n",
                            ratio_sum / (ratio_count ? ratio_count : 1), ratio_min, ratio_max);
            checked_fprintf(text, "total LOC: %lu, average LOC ratio: %5.3f\n", ul(loc_sum), loc_ratio_sum / rows);
            checked_fputs("see exact file values above: ... (code bytes, code/filesize ratio)\n", text);
        }
        checked_fputs("\n", text);
        checked_fputs("}", rtf);
    }

    if (html) {
        checked_fputs("</TABLE>\n", html);
        html_write_page_foot(html);
    }
    if (rtf) {
        checked_fputs("{\n\\par}", rtf);
        rtf_end_topic();
    }
}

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

void stats_write_file_list()
{
    std::string name = std::string("ZEB") + "FILES.LST";
    FILE *f = fopen(name.c_str(), "w");
    if (!f) {
        probe_file(name.c_str(), true);
        msg_printf("error opening %s: %s\n", name.c_str(), strerror(errno));
        return;
    }
    msg_printf("writing scanned file list %s\n", name.c_str());
    file_sort_and_number((option_word_c & OPT_FILES_BY_NAME) ? 0 : 1);
    for (FileRecord *r = file_table; r; r = r->next) {
        if (is_pseudo(r))
            continue;
        checked_fprintf(f, "%s%s\n", text_of(r->dir), text_of(r->name));
    }
    file_sort_and_number(0);
    close_written_file(f);
}

void stats_reset_state()
{
    scan_bytes_total = 0;
    scan_lines_total = 0;
}
