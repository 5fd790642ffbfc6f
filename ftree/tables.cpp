// Delimited tables of functions, files and directories ("-e") and the
// metrics limits list ZOKLIMIT.LST: every file and function beyond a limit.
#include "ftree/exports.h"

#include <cerrno>
#include <cstring>
#include <string>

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

double ratio(uint32_t part, uint32_t whole)
{
    return (double)part * 100.0 / (double)(whole ? whole : 1);
}

// Opens an output in text mode; on failure probes it and prints the message
// with the name and the system's text.
FILE *open_output(const char *name, const char *failure)
{
    return output_open_reported(name, "w", failure);
}

// A row of ZOKITEMS.TXT: "-a", "-V" and "-N" widen the choice; otherwise
// only the functions expanded in a call tree.
bool item_row(const FunctionEntry *e)
{
    if (ftree_is_placeholder(e))
        return false;
    const uint32_t s = e->record->status, a = option_word_a;
    if ((a & FOPT_ALL) && s != FUNC_MACRO_ALIAS && s != FUNC_PROTOTYPE && s != (FUNC_PROTOTYPE | FUNC_POINTER_RESULT))
        return true;
    if ((a & FOPT_PROTO_ONLY) && s != FUNC_MACRO_ALIAS)
        return true;
    if (a & FOPT_NO_OUTPUT)
        return true;
    return e->record->xref_number != 0;
}

}  // namespace

void ftree_write_tables(FunctionEntry **items, uint32_t count)
{
    const char sep = table_separator;
    const char *failure = "\nerror opening output file %s: %s\n";

    const char *items_name = "ZOKITEMS.TXT";
    FILE *f = open_output(items_name, failure);
    if (!f)
        return;
    msg_printf("writing formatted output: %s", items_name);
    ftree_sort_items(items, count, ftree_compare_name);
    ftree_clear_visited();
    checked_fprintf(f, "FUNCTION%cTYPE%cFILE%cLINE%cFBYTES%cFCBYTES%cFLINES%cFUNCTIONS%cFCTRLS%cFBRACES\n", sep, sep,
                    sep, sep, sep, sep, sep, sep, sep);
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        const FunctionEntry *e = items[i];
        if (!item_row(e))
            continue;
        const FunctionRecord *r = e->record;
        checked_fprintf(f, "%s%c%s%c%s%s%c%u%c%lu%c%lu%c%u%c%u%c%u%c%u\n", e->name, sep, text_or_empty(r->return_type),
                        sep, dir_of(r->file), name_of(r->file), sep, r->line, sep, (unsigned long)r->bytes, sep,
                        (unsigned long)r->comment_bytes, sep, r->lines, sep, r->calls_made, sep, r->control_statements,
                        sep, r->brace_levels);
    }
    close_written_file(f);

    const char *files_name = "ZOKFILES.TXT";
    f = open_output(files_name, failure);
    if (!f)
        return;
    msg_printf(", %s", files_name);
    checked_fprintf(f, "FILE%cLINES%cSIZE%cCOMMENT%cLOC%cFUNCTIONS%cMULTIPLE\n", sep, sep, sep, sep, sep, sep);
    for (FileRecord *r = file_table; r; r = r->next) {
        poll_gui_events();
        if (!(r->flags & FILE_SCANNED) && r->item_count == 0 && r->multi_defs == 0)
            continue;
        checked_fprintf(f, "%s%s%c%u%c%lu%c%lu%c%u%c%u%c%u\n", dir_of(r), name_of(r), sep, r->lines, sep,
                        (unsigned long)r->size, sep, (unsigned long)r->comment_bytes, sep, r->loc, sep, r->item_count,
                        sep, r->multi_defs);
    }
    close_written_file(f);

    const char *dirs_name = "ZOKDIRS.TXT";
    f = open_output(dirs_name, failure);
    if (!f)
        return;
    msg_printf(", %s", dirs_name);
    checked_fprintf(f, "DIRECTORY%cFILES%cSIZE%cLINES%cFUNCTIONS%cCODE SIZE%cCODE RATIO%cLOC%cLOC RATIO\n", sep, sep,
                    sep, sep, sep, sep, sep, sep);
    for (DirectoryStats *s = directory_stats; s; s = s->next) {
        poll_gui_events();
        checked_fprintf(f, "%s%c%lu%c%lu%c%lu%c%lu%c%lu%c%.2lf%c%lu%c%.2lf\n", text_or_empty(s->path), sep,
                        (unsigned long)s->files, sep, (unsigned long)s->bytes, sep, (unsigned long)s->lines, sep,
                        (unsigned long)s->items, sep, (unsigned long)s->code_bytes, sep, ratio(s->code_bytes, s->bytes),
                        sep, (unsigned long)s->loc, sep, ratio(s->loc, s->lines));
    }
    close_written_file(f);
    msg_printf("\n");
}

namespace {

enum class LimitKind { FileBytes, FileLines, FileLoc, FileFunctions, FileComment, FuncLines, FuncControls, FuncBraces };

struct LimitSection {
    LimitKind kind;
    const uint32_t *limit;
};

std::string limit_title(LimitKind kind, unsigned long limit)
{
    switch (kind) {
    case LimitKind::FileBytes:
        return str_format("METRIC: BYTES PER FILE (limit: <= %lu)", limit);
    case LimitKind::FileLines:
        return str_format("METRIC: LINES PER FILE (limit: <= %lu)", limit);
    case LimitKind::FileLoc:
        return str_format("METRIC: LOC (LINES OF CODE) PER FILE (limit: <= %lu)", limit);
    case LimitKind::FileFunctions:
        return str_format("METRIC: %s PER FILE (limit: <= %lu)", "FUNCTIONS", limit);
    case LimitKind::FileComment:
        return str_format("METRIC: COMMENT PORTION PER FILE (limit: >= %lu%%)", limit);
    case LimitKind::FuncLines:
        return str_format("METRIC: LINES PER FUNCTION (limit: <= %lu)", limit);
    case LimitKind::FuncControls:
        return str_format("METRIC: CONTROL STATEMENTS PER FUNCTION (limit: <= %lu)", limit);
    case LimitKind::FuncBraces:
        return str_format("METRIC: BRACE NESTING LEVELS PER FUNCTION (limit: <= %lu)", limit);
    }
    return "";
}

bool is_file_limit(LimitKind k)
{
    return k < LimitKind::FuncLines;
}

// The file's value when it is beyond the limit; the row is written here.
bool write_file_row(FILE *f, LimitKind kind, uint32_t limit, const FileRecord *r)
{
    const char *dir = dir_of(r), *name = name_of(r);
    switch (kind) {
    case LimitKind::FileBytes:
        if (r->size <= limit)
            return false;
        checked_fprintf(f, "%s%s : %lu bytes\n", dir, name, (unsigned long)r->size);
        return true;
    case LimitKind::FileLines:
        if (r->lines <= limit)
            return false;
        checked_fprintf(f, "%s%s : %lu lines\n", dir, name, (unsigned long)r->lines);
        return true;
    case LimitKind::FileLoc:
        if (r->loc <= limit)
            return false;
        checked_fprintf(f, "%s%s : %lu LOC\n", dir, name, (unsigned long)r->loc);
        return true;
    case LimitKind::FileFunctions:
        if (r->item_count <= limit)
            return false;
        checked_fprintf(f, "%s%s : %lu %s\n", dir, name, (unsigned long)r->item_count, "functions");
        return true;
    case LimitKind::FileComment: {
        // An empty file has no portion at all, so it is never below a limit.
        if (r->size == 0)
            return false;
        if ((option_word_a & FOPT_PREPROCESS) && !(r->flags & FILE_SCANNED))
            return false;
        double portion = (double)r->comment_bytes * 100.0 / (double)r->size;
        if (!(portion < (double)limit))
            return false;
        checked_fprintf(f, "%s%s : %.2f%%\n", dir, name, portion);
        return true;
    }
    default:
        return false;
    }
}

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
    default:
        return false;
    }
}

}  // namespace

void ftree_write_limits(FunctionEntry **items, uint32_t count)
{
    const char *name = "ZOKLIMIT.LST";
    FILE *f = open_output(name, "error opening %s: %s\n");
    if (!f)
        return;
    msg_printf("writing metrics limits file %s\n", name);
    ftree_sort_items(items, count, ftree_compare_name);

    const LimitSection sections[] = {
        {LimitKind::FileBytes, &limit_bytes_file},          {LimitKind::FileLines, &limit_lines_file},
        {LimitKind::FileLoc, &limit_loc_file},              {LimitKind::FileFunctions, &limit_functions_file},
        {LimitKind::FileComment, &limit_comment_file},      {LimitKind::FuncLines, &limit_lines_function},
        {LimitKind::FuncControls, &limit_controls_function}, {LimitKind::FuncBraces, &limit_braces_function},
    };
    for (const LimitSection &s : sections) {
        const uint32_t limit = *s.limit;
        if (limit == FTREE_NO_LIMIT)
            continue;
        std::string title = limit_title(s.kind, limit);
        list_write_boxed_title(f, title.c_str(), -1, 0, 2);
        bool any = false;
        if (is_file_limit(s.kind)) {
            for (FileRecord *r = file_table; r; r = r->next) {
                poll_gui_events();
                if (write_file_row(f, s.kind, limit, r))
                    any = true;
            }
            if (!any)
                checked_fputs("All files within given limit!\n", f);
        } else {
            ftree_clear_visited();
            for (uint32_t i = 0; i < count; i++) {
                poll_gui_events();
                FunctionRecord *r = items[i]->record;
                if (r->visited)
                    continue;
                r->visited = 1;
                if (write_function_row(f, s.kind, limit, items[i]))
                    any = true;
            }
            if (!any)
                checked_fputs("All functions within given limit!\n", f);
        }
        checked_fputs("\n\n", f);
    }
    close_written_file(f);
}
