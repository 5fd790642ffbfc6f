// Delimited tables of functions, files and directories ("-e") and the
// metrics limits list ZOKLIMIT.LST: every file and function beyond a limit.
#include "ftree/exports.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "core/file_tables.h"
#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/outputs.h"
#include "core/pageframe.h"
#include "core/poll.h"
#include "core/utils.h"
#include "ftree/model.h"
#include "ftree/reports.h"
#include "ftree/settings.h"

namespace {

// Produces delimiter-separated tables and a plain-text limits report from the function entries
// passed in. Both writers sort the caller's array in place by name, so its order stays changed
// afterwards. Several entries can share one record: the function table writes a row per chosen
// entry, while the limits report uses the record's visited flag to judge it once per section. If
// an output cannot be opened, its writer returns at once.
const char *text_or_empty(const char *s)
{
    return s ? s : "";
}

const char *dir_of(const FileRecord *f)
{
    return f ? text_or_empty(f->dir) : "";
}

const char *name_of(const FileRecord *f)
{
    return f ? text_or_empty(f->name) : "";
}

// A row of ZOKITEMS.TXT: "-a", "-V" and "-N" widen the choice; otherwise
// only the functions expanded in a call tree.
bool item_row(const FunctionEntry *e)
{
    if (ftree_is_placeholder(e))
        return false;
    // The status is compared as a whole value, not bit by bit, so a prototype that carries a
    // further flag, such as a called one, still passes the tests below.
    const uint32_t s = e->record->status, a = option_word_a;
    if ((a & FOPT_ALL) && s != FUNC_MACRO_ALIAS && s != FUNC_PROTOTYPE && s != (FUNC_PROTOTYPE | FUNC_POINTER_RESULT))
        return true;
    if ((a & FOPT_PROTO_ONLY) && s != FUNC_MACRO_ALIAS)
        return true;
    // By this point even a bare macro alias passes; only placeholders were turned away above.
    if (a & FOPT_NO_OUTPUT)
        return true;
    return e->record->xref_number != 0;
}

}  // namespace

// Writes three tables in turn and stops at the first that fails. The progress text has no line end
// of its own; the newline at the bottom completes it once all three are written.
void ftree_write_tables(FunctionEntry **items, uint32_t count)
{
    const char sep = table_separator;
    const char *failure = "\nerror opening output file %s: %s\n";

    const char *items_name = "ZOKITEMS.TXT";
    FILE *f = table_open(items_name, failure);
    if (!f)
        return;
    msg_printf("writing formatted output: %s", items_name);
    ftree_sort_items(items, count, ftree_compare_name);
    ftree_clear_visited();
    // Ten columns with nine separators; the row format below must keep the same number and order.
    checked_fprintf(f, "FUNCTION%cTYPE%cFILE%cLINE%cFBYTES%cFCBYTES%cFLINES%cFUNCTIONS%cFCTRLS%cFBRACES\n", sep, sep,
                    sep, sep, sep, sep, sep, sep, sep);
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        const FunctionEntry *e = items[i];
        if (!item_row(e))
            continue;
        const FunctionRecord *r = e->record;
        // Directory and name are joined into one FILE column with nothing between them, so the
        // directory has to bring its own trailing slash.
        checked_fprintf(f, "%s%c%s%c%s%s%c%u%c%lu%c%lu%c%u%c%u%c%u%c%u\n", e->name, sep, text_or_empty(r->return_type),
                        sep, dir_of(r->file), name_of(r->file), sep, r->line, sep, (unsigned long)r->bytes, sep,
                        (unsigned long)r->comment_bytes, sep, r->lines, sep, r->calls_made, sep, r->control_statements,
                        sep, r->brace_levels);
    }
    // Buffered text may fail to reach the disk only at closing, so the result decides whether the
    // other tables follow.
    if (!output_close_reported(f, items_name))
        return;

    if (!write_file_table("ZOKFILES.TXT", sep) || !write_directory_table("ZOKDIRS.TXT", sep))
        return;
    msg_printf("\n");
}

namespace {

enum class LimitKind { FuncLines, FuncControls, FuncBraces };

std::string limit_title(LimitKind kind, unsigned long limit)
{
    switch (kind) {
    case LimitKind::FuncLines:
        return str_format("METRIC: LINES PER FUNCTION (limit: <= %lu)", limit);
    case LimitKind::FuncControls:
        return str_format("METRIC: CONTROL STATEMENTS PER FUNCTION (limit: <= %lu)", limit);
    case LimitKind::FuncBraces:
        return str_format("METRIC: BRACE NESTING LEVELS PER FUNCTION (limit: <= %lu)", limit);
    }
    return "";
}

// Returns true only when a row was written, which lets the caller notice an empty section. Limits
// are inclusive: with a limit of 50, a function of 50 lines is passed over and one of 51 is
// listed.
bool write_function_row(FILE *f, LimitKind kind, uint32_t limit, const FunctionEntry *e)
{
    const FunctionRecord *r = e->record;
    const char *dir = dir_of(r->file), *name = name_of(r->file);
    switch (kind) {
    case LimitKind::FuncLines:
        if (r->lines <= limit)
            return false;
        checked_fprintf(f, "%s%s : %u %s, <%s%s, %u>\n", e->name, "()", r->lines, "lines", dir, name, r->line);
        return true;
    case LimitKind::FuncControls:
        if (r->control_statements <= limit)
            return false;
        checked_fprintf(f, "%s%s : %u control statements, <%s%s, %u>\n", e->name, "()", r->control_statements, dir,
                        name, r->line);
        return true;
    case LimitKind::FuncBraces:
        if (r->brace_levels <= limit)
            return false;
        checked_fprintf(f, "%s%s : %u levels, <%s%s, %u>\n", e->name, "()", r->brace_levels, dir, name, r->line);
        return true;
    }
    return false;
}

}  // namespace

void ftree_write_limits(FunctionEntry **items, uint32_t count)
{
    const char *name = "ZOKLIMIT.LST";
    FILE *f = table_open(name, "error opening %s: %s\n");
    if (!f)
        return;
    msg_printf("writing metrics limits file %s\n", name);
    ftree_sort_items(items, count, ftree_compare_name);

    // The values are matched to the fields by position, so their order must follow the declaration
    // of FileLimits.
    const FileLimits file_limits = {limit_bytes_file, limit_lines_file, limit_loc_file, limit_functions_file,
                                     limit_comment_file};
    write_file_limit_sections(f, file_limits, "FUNCTIONS", "functions", (option_word_a & FOPT_PREPROCESS) != 0,
                              false);
    const struct {
        LimitKind kind;
        uint32_t limit;
    } sections[] = {
        {LimitKind::FuncLines, limit_lines_function},
        {LimitKind::FuncControls, limit_controls_function},
        {LimitKind::FuncBraces, limit_braces_function},
    };
    for (const auto &s : sections) {
        // An unset limit drops the whole section, title included.
        if (s.limit == FTREE_NO_LIMIT)
            continue;
        std::string title = limit_title(s.kind, s.limit);
        list_write_boxed_title(f, title.c_str(), -1, 0, 2);
        bool any = false;
        // Cleared for each section; otherwise the records marked in the first one would be skipped
        // in the next.
        ftree_clear_visited();
        for (uint32_t i = 0; i < count; i++) {
            poll_gui_events();
            FunctionRecord *r = items[i]->record;
            if (r->visited)
                continue;
            // Marked before the test, so a record within the limit is not examined again through
            // another name.
            r->visited = 1;
            if (write_function_row(f, s.kind, s.limit, items[i]))
                any = true;
        }
        if (!any)
            checked_fputs("All functions within given limit!\n", f);
        checked_fputs("\n\n", f);
    }
    close_written_file(f);
}
