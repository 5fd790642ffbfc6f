// The delimited file and directory tables and the file sections of the
// metrics limits lists, shared by both engines.
#include "core/file_tables.h"

#include <cerrno>
#include <string>

#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/outputs.h"
#include "core/pageframe.h"
#include "core/poll.h"
#include "core/utils.h"

namespace {

// Writes file and directory statistics as delimited tables, and the lists of files that break a
// metrics limit. The two table writers open their file through table_open, print a heading row,
// then one row per record of file_table or directory_stats, and return the result of the close.
// The limit sections go to a stream the caller has opened: for each limit given, the whole file
// table is walked and write_limit_row both judges a file and writes its row. Null directory, name
// and path strings are written as empty text.
const char *text_or_empty(const char *s)
{
    return s ? s : "";
}

// A percentage: 30 of 120 gives 25.00. A whole of 0 is taken as 1, so 0 of 0 gives 0.00 instead of
// a division by zero. Converting before multiplying matters, as part * 100 would wrap in 32 bits
// from 42949673 on.
double ratio(uint32_t part, uint32_t whole)
{
    return (double)part * 100.0 / (double)(whole ? whole : 1);
}

}  // namespace

FILE *table_open(const char *name, const char *failure)
{
    return output_open_reported(name, "w", failure);
}

bool write_file_table(const char *name, char sep)
{
    FILE *f = table_open(name, "\nerror opening output file %s: %s\n");
    if (!f)
        return false;
    msg_printf(", %s", name);
    // Seven headings with six separators; the row format below must keep the same columns in the
    // same order.
    checked_fprintf(f, "FILE%cLINES%cSIZE%cCOMMENT%cLOC%cFUNCTIONS%cMULTIPLE\n", sep, sep, sep, sep, sep, sep);
    for (FileRecord *r = file_table; r; r = r->next) {
        poll_gui_events();
        // The sum is made in 64 bits because two 32-bit counts could wrap to 0, as 4294967295 + 1
        // does, and the file would be dropped.
        if (!(r->flags & FILE_SCANNED) && (uint64_t)r->item_count + r->multi_defs == 0)
            continue;
        // No slash is put between directory and name, since the stored directory keeps its
        // trailing one.
        checked_fprintf(f, "%s%s%c%u%c%lu%c%lu%c%u%c%u%c%u\n", text_or_empty(r->dir), text_or_empty(r->name), sep,
                        r->lines, sep, (unsigned long)r->size, sep, (unsigned long)r->comment_bytes, sep, r->loc, sep,
                        r->item_count, sep, r->multi_defs);
    }
    return output_close_reported(f, name);
}

bool write_directory_table(const char *name, char sep)
{
    FILE *f = table_open(name, "\nerror opening output file %s: %s\n");
    if (!f)
        return false;
    msg_printf(", %s", name);
    // SIZE comes before LINES here, the reverse of the file table. Each ratio follows the value it
    // belongs to: code bytes against all bytes, LOC against all lines.
    checked_fprintf(f, "DIRECTORY%cFILES%cSIZE%cLINES%cFUNCTIONS%cCODE SIZE%cCODE RATIO%cLOC%cLOC RATIO\n", sep, sep,
                    sep, sep, sep, sep, sep, sep);
    for (DirectoryStats *s = directory_stats; s; s = s->next) {
        poll_gui_events();
        checked_fprintf(f, "%s%c%lu%c%lu%c%lu%c%lu%c%lu%c%.2lf%c%lu%c%.2lf\n", text_or_empty(s->path), sep,
                        (unsigned long)s->files, sep, (unsigned long)s->bytes, sep, (unsigned long)s->lines, sep,
                        (unsigned long)s->items, sep, (unsigned long)s->code_bytes, sep, ratio(s->code_bytes, s->bytes),
                        sep, (unsigned long)s->loc, sep, ratio(s->loc, s->lines));
    }
    return output_close_reported(f, name);
}

namespace {

// The first four kinds are upper limits; Comment is a lower one.
enum class FileLimit { Bytes, Lines, Loc, Items, Comment };

// Writes the row of a file beyond the limit; false when it is within.
bool write_limit_row(FILE *f, FileLimit kind, uint32_t limit, const FileRecord *r, const char *items_unit)
{
    const char *dir = text_or_empty(r->dir), *name = text_or_empty(r->name);
    switch (kind) {
    case FileLimit::Bytes:
        // A value equal to the limit is within it: with a limit of 1000, a file of 1000 bytes gets
        // no row and one of 1001 does.
        if (r->size <= limit)
            return false;
        checked_fprintf(f, "%s%s : %lu bytes\n", dir, name, (unsigned long)r->size);
        return true;
    case FileLimit::Lines:
        if (r->lines <= limit)
            return false;
        checked_fprintf(f, "%s%s : %lu lines\n", dir, name, (unsigned long)r->lines);
        return true;
    case FileLimit::Loc:
        if (r->loc <= limit)
            return false;
        checked_fprintf(f, "%s%s : %lu LOC\n", dir, name, (unsigned long)r->loc);
        return true;
    case FileLimit::Items:
        if (r->item_count <= limit)
            return false;
        checked_fprintf(f, "%s%s : %lu %s\n", dir, name, (unsigned long)r->item_count, items_unit);
        return true;
    case FileLimit::Comment: {
        // An empty file has no portion at all, so it is never below a limit.
        if (r->size == 0)
            return false;
        double portion = (double)r->comment_bytes * 100.0 / (double)r->size;
        // The unrounded portion is compared, so a row can show the limit itself: 4999 comment
        // bytes of 25000 are 19.996%, below a limit of 20 but printed as 20.00%.
        if (!(portion < (double)limit))
            return false;
        checked_fprintf(f, "%s%s : %.2f%%\n", dir, name, portion);
        return true;
    }
    }
    return false;
}

}  // namespace

void write_file_limit_sections(FILE *f, const FileLimits &limits, const char *items_title, const char *items_unit,
                               bool preprocessed, bool title_before_files)
{
    // The order of this table is the order of the sections in the list.
    const struct {
        FileLimit kind;
        uint32_t limit;
    } sections[] = {
        {FileLimit::Bytes, limits.bytes}, {FileLimit::Lines, limits.lines},
        {FileLimit::Loc, limits.loc},     {FileLimit::Items, limits.items},
        {FileLimit::Comment, limits.comment_percent},
    };
    for (const auto &s : sections) {
        // Only the all-ones value means not given; a limit of 0 is a real one and gets its
        // section.
        if (s.limit == FILE_LIMIT_UNSET)
            continue;
        // Widened once to match the %lu in the titles below.
        const unsigned long limit = s.limit;
        std::string title;
        switch (s.kind) {
        case FileLimit::Bytes:
            title = str_format("METRIC: BYTES PER FILE (limit: <= %lu)", limit);
            break;
        case FileLimit::Lines:
            title = str_format("METRIC: LINES PER FILE (limit: <= %lu)", limit);
            break;
        case FileLimit::Loc:
            title = str_format("METRIC: LOC (LINES OF CODE) PER FILE (limit: <= %lu)", limit);
            break;
        case FileLimit::Items:
            title = str_format("METRIC: %s PER FILE (limit: <= %lu)", items_title, limit);
            break;
        case FileLimit::Comment:
            title = str_format("METRIC: COMMENT PORTION PER FILE (limit: >= %lu%%)", limit);
            break;
        }
        bool titled = false, any = false;
        if (!title_before_files) {
            list_write_boxed_title(f, title.c_str(), -1, 0, 2);
            titled = true;
        }
        for (FileRecord *r = file_table; r; r = r->next) {
            poll_gui_events();
            // This test stands before the title is written, so a skipped file does not bring the
            // title out.
            if (s.kind == FileLimit::Comment && preprocessed && !(r->flags & FILE_SCANNED))
                continue;
            // The first file judged brings the title out even when it is within the limit.
            if (!titled) {
                list_write_boxed_title(f, title.c_str(), -1, 0, 2);
                titled = true;
            }
            if (write_limit_row(f, s.kind, s.limit, r, items_unit))
                any = true;
        }
        // `any` follows the rows, not the title, so a section whose files all pass still says so.
        if (!any)
            checked_fputs("All files within given limit!\n", f);
        checked_fputs("\n\n", f);
    }
}
