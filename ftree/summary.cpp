// Statistics summary of the function tree (totals, multiply defined,
// overloaded and undefined functions) and the file function tables ("-C").
#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/poll.h"
#include "ftree/model.h"
#include "core/nametab.h"
#include "ftree/reports.h"
#include "ftree/settings.h"

namespace {


// Writes the closing statistics box with its lists of multiply defined, overloaded and undefined
// functions, and the per-file function tables with their averages. Both entry points first sort
// the shared item array in place and clear the visited marks, then read counters that the function
// records and the call trees must already hold. The summary counts in one pass over the items and
// uses those counts to decide which lists follow. The tables first group item indices by file,
// then print each file's rows while adding up file and overall totals. The small helpers turn
// missing names into empty strings, so their results can go straight to a %s.
const char *dir_shown(const FileRecord *f)
{
    return f && (f->flags & FILE_NAME_SHARED) && f->dir ? f->dir : "";
}

// Never returns null: a missing file or name gives "", which keeps the %s arguments of the callers
// valid.
const char *name_of(const FileRecord *f)
{
    return f && f->name ? f->name : "";
}

// Shared by the count and the -u list, so that both pick the same records. A record needs a
// cross-reference number and must be neither defined, a macro nor a library function.
bool counts_as_undefined(const FunctionRecord *r)
{
    if (!r->xref_number || (r->status & (FUNC_DEFINED | FUNC_MACRO | FUNC_LIBRARY)))
        return false;
    // The status is compared as a whole, not bit by bit. Without -V, a record with only the
    // prototype bit, or that plus the pointer-result bit, is left out; one further status bit
    // makes it count again.
    if (!(option_word_a & FOPT_PROTO_ONLY) &&
        (r->status == FUNC_PROTOTYPE || r->status == (FUNC_PROTOTYPE | FUNC_POINTER_RESULT)))
        return false;
    return true;
}

void framed(const std::string &text, int column)
{
    list_write_framed_text(list_stream, text.c_str(), column, true);
}

// Writes the record's own position first and then the chained further places, one per line,
// followed by a blank line that separates the entries of a list.
void write_places(FunctionEntry *e)
{
    FunctionRecord *r = e->record;
    checked_fprintf(list_stream, "\n    <%s%s, %u>", dir_shown(r->file), name_of(r->file), r->line);
    for (DefinitionPlace *p = e->places; p; p = p->next)
        checked_fprintf(list_stream, "\n    <%s%s, %u>", dir_shown(p->file), name_of(p->file), p->line);
    checked_fputs("\n\n", list_stream);
}

}  // namespace

// Needs the cross-reference numbers, nesting levels and graph counters to be final, since it only
// reads them. The sort changes the caller's array, and the lists below come out in that name
// order.
void ftree_write_summary(FunctionEntry **items, uint32_t count)
{
    ftree_sort_items(items, count, ftree_compare_name);
    ftree_clear_visited();
    uint32_t definitions = 0, macros = 0, overloaded = 0, overload_places = 0, undefined = 0, multiple = 0,
             multiple_places = 0, max_depth = 0;
    // Definitions are totalled from the file table rather than from the items, so several
    // definitions behind one entry are each included through multi_defs.
    for (FileRecord *f = file_table; f; f = f->next)
        definitions += f->item_count + f->multi_defs;
    for (uint32_t i = 0; i < count; i++) {
        FunctionEntry *e = items[i];
        FunctionRecord *r = e->record;
        // A macro without a cross-reference number counts only under -a.
        if ((r->status & FUNC_MACRO) && (r->xref_number || (option_word_a & FOPT_ALL)))
            macros++;
        if (r->status & FUNC_OVERLOADED) {
            overloaded++;
            overload_places += r->overload_count;
        }
        // Entries can share a record; the visited mark makes such a record count once.
        if (!r->visited && counts_as_undefined(r)) {
            r->visited = 1;
            undefined++;
        }
        // Two numbers are kept: functions and places. Two functions defined 2 and 3 times give "2
        // (at 5 places)".
        if (r->xref_number && (e->status & FUNC_MULTIPLE)) {
            multiple++;
            multiple_places += e->definition_count;
        }
        // The depth counts calls, not levels, hence the minus one: nesting levels 1, 4 and 3 give
        // a maximum of 3. Testing for a level above 1 first also keeps the unsigned subtraction
        // from wrapping at level 0.
        if (r->calls && r->nesting_level > 1 && r->nesting_level - 1 > max_depth)
            max_depth = r->nesting_level - 1;
    }
    // The box is left out when nothing was numbered or when there is neither a definition nor an
    // undefined function. The lists after it depend on their own counts, not on this test.
    if (ftree_xref_counter && (definitions || undefined)) {
        list_write_border(list_stream, true, 0, 1);
        // The number of expanded tree lines is added in parentheses only when it differs from the
        // number of functions, for example "12 (30)".
        if (ftree_expansion_counter != ftree_xref_counter)
            framed(str_format("%s%4u (%u)", "TOTAL NUMBER OF FUNCTIONS REFERENCED : ", ftree_xref_counter,
                              ftree_expansion_counter), 15);
        else
            framed(str_format("%s%4u", "TOTAL NUMBER OF FUNCTIONS REFERENCED : ", ftree_xref_counter), 15);
        framed(str_format("NUMBER OF FUNCTION DEFINITIONS       : %4u", definitions), 15);
        if (multiple)
            framed(str_format("NUMBER OF MULTIPLE DEFINED FUNCTIONS : %4u (at %u places)", multiple, multiple_places), 15);
        if (overloaded)
            framed(str_format("NUMBER OF OVERLOADED FUNCTIONS       : %4u (at %u places)", overloaded, overload_places),
                   15);
        if (macros)
            framed(str_format("NUMBER OF FUNCTION-LIKE MACROS       : %4u", macros), 15);
        if (undefined)
            framed(str_format("NUMBER OF UNDEFINED FUNCTIONS        : %4u", undefined), 15);
        framed(str_format("DIRECTED CALL GRAPH WITH %u NODES AND %lu CONNECTIONS", ftree_graph_nodes,
                          ftree_graph_connections),
               15);
        if (max_depth)
            framed(str_format("MAXIMUM CALL PATH DEPTH              : %4u", max_depth), 15);
        list_write_border(list_stream, false, 0, 2);
    }
    if (multiple) {
        list_write_boxed_title(list_stream, "MULTIPLE DEFINED FUNCTIONS", -1, 1, 2);
        msg_printf("writing multiple defined functions\n");
        for (uint32_t i = 0; i < count; i++) {
            FunctionEntry *e = items[i];
            if (!e->record->xref_number || !(e->status & FUNC_MULTIPLE))
                continue;
            ftree_write_function_text(e, false, list_stream);
            // The string returned by ftree_status_text is a temporary that lives until the end of
            // this statement, so its c_str() may be used here but must not be stored.
            checked_fprintf(list_stream, " (%u) %s <%u * defined>", e->record->xref_number, ftree_status_text(e).c_str(),
                            e->definition_count);
            write_places(e);
        }
    }
    if (overloaded) {
        list_write_boxed_title(list_stream, "OVERLOADED FUNCTIONS", -1, 1, 2);
        msg_printf("writing overloaded functions\n");
        for (uint32_t i = 0; i < count; i++) {
            FunctionEntry *e = items[i];
            if (!e->record->xref_number || !(e->record->status & FUNC_OVERLOADED))
                continue;
            ftree_write_function_text(e, false, list_stream);
            checked_fprintf(list_stream, " (%u) %s <%u * overloaded>", e->record->xref_number, ftree_status_text(e).c_str(),
                            e->record->overload_count);
            write_places(e);
        }
    }
    if (undefined && (option_word_a & FOPT_UNDEFINED)) {
        list_write_boxed_title(list_stream, "UNDEFINED FUNCTIONS (option -u)", -1, 1, 2);
        msg_printf("writing undefined functions (option -u)\n");
        // The counting pass has marked every record that belongs in this list. Without clearing
        // the marks again, the loop would skip them all and leave only the heading.
        ftree_clear_visited();
        for (uint32_t i = 0; i < count; i++) {
            FunctionEntry *e = items[i];
            FunctionRecord *r = e->record;
            if (r->visited || !counts_as_undefined(r))
                continue;
            ftree_write_function_text(e, false, list_stream);
            checked_fprintf(list_stream, "  (%u) %s ...first found in <%s%s, %u>\n", r->xref_number,
                            ftree_status_text(e).c_str(), dir_shown(r->file), name_of(r->file), r->line);
            ftree_write_alias_lines(i, items, count, 0);
            checked_fputs("\n", list_stream);
        }
    }
}

namespace {

// One line of a file's table before printing. The type is a borrowed pointer, either to a literal
// or into the text of a definition place, so rows must not outlive the entries. An empty type also
// serves as the marker that the merge below tests.
struct TableRow {
    FunctionEntry *entry;
    const char *type;   // empty for the function's own definition
    uint32_t line;
};

// Joins a type text and a name as a declaration would read: "int" gives "int name()", while "char
// *" and "A::" take no space. A type opening with a parenthesis is closed after the name, so "(*"
// gives "(*name())()". Callers pass a non-empty type.
void write_typed_name(FunctionEntry *e, const char *type)
{
    size_t len = std::strlen(type);
    checked_fputs(type, list_stream);
    if (!(type[0] == '(' || (len && (type[len - 1] == ':' || type[len - 1] == '*'))))
        checked_fputs(" ", list_stream);
    checked_fprintf(list_stream, "%s()", e->name);
    if (type[0] == '(')
        checked_fputs(")()", list_stream);
}

// True as soon as one caller's record lies in another file than r. Callers without a record are
// passed over, and a function with no callers at all gives false, so it is reported as internal
// too.
bool called_from_outside(const FunctionRecord *r)
{
    for (CallerNode *c = r->callers; c; c = c->next)
        if (c->caller && c->caller->record && c->caller->record->file != r->file)
            return true;
    return false;
}

// Running range of the values added. The set flag makes the first value both low and high; without
// it, low would stay at its initial 0. Adding 5, 9 and 3 gives 3 and 9, and an unused range prints
// as 0 and 0.
struct MinMax {
    unsigned long low = 0, high = 0;
    bool set = false;
    void add(unsigned long v)
    {
        if (!set || v < low)
            low = v;
        if (!set || v > high)
            high = v;
        set = true;
    }
};

}  // namespace

// Prints one table for each file that holds functions and then a box of averages over all of them.
// The order is by line with -Cs and by name otherwise, for the items as well as for the rows of
// each file.
void ftree_write_file_tables(FunctionEntry **items, uint32_t count)
{
    const bool by_line = (option_word_a & FOPT_FILE_TABLES_BY_LINE) != 0;
    ftree_sort_items(items, count, by_line ? ftree_compare_line : ftree_compare_name);
    // Marks left by an earlier report would make the visited test below drop functions from their
    // tables.
    ftree_clear_visited();
    bool titled = false;
    uint32_t files = 0, nonempty = 0, total_rows = 0;
    unsigned long bytes_sum = 0, lines_sum = 0;
    unsigned long fbytes = 0, fcomments = 0, flines = 0, fctrls = 0, fbraces = 0;
    MinMax rows_mm, size_mm, lines_mm, bytes_mm, comment_mm, flines_mm, ctrl_mm, brace_mm;
    // The items that may have a row in each file's table (a definition or a
    // further definition place there), in item order.
    std::unordered_map<const FileRecord *, std::vector<uint32_t>> items_of_file;
    // Items are noted in ascending order, so comparing with the last index is enough to keep a
    // list free of duplicates. An entry defined once and overloaded twice in the same file is
    // noted once.
    auto note_item = [&](const FileRecord *file, uint32_t i) {
        std::vector<uint32_t> &list = items_of_file[file];
        if (list.empty() || list.back() != i)
            list.push_back(i);
    };
    for (uint32_t i = 0; i < count; i++) {
        FunctionEntry *e = items[i];
        if (ftree_is_placeholder(e))
            continue;
        if (e->record->status & FUNC_DEFINED)
            note_item(e->record->file, i);
        if ((e->status & FUNC_MULTIPLE) || (e->record->status & FUNC_OVERLOADED))
            for (DefinitionPlace *p = e->places; p; p = p->next)
                note_item(p->file, i);
    }
    // Stands in for a file that has no noted items. It is declared outside the loop so that
    // candidates can refer to it without copying a vector.
    const std::vector<uint32_t> none;
    for (FileRecord *file = file_table; file; file = file->next) {
        if (file->dir && std::strcmp(file->dir, FILE_PSEUDO_DIR) == 0)
            continue;
        if (file->item_count == 0 && file->multi_defs == 0)
            continue;
        poll_gui_events();
        // The main heading waits for the first file that gets a table. The flag also tells the end
        // of the function whether there is anything to average.
        if (!titled) {
            titled = true;
            list_write_boxed_title(list_stream, "FILE FUNCTION TABLES (option -C[s])", -1, 1, 1);
            msg_printf("writing file function tables (option -C[s])\n");
        }
        // The directory is always shown here, unlike in the place texts, where it appears only for
        // shared file names.
        std::string title = str_format("%s%s", file->dir ? file->dir : "", name_of(file));
        list_write_boxed_title(list_stream, title.c_str(), -1, 1, 1);
        checked_fprintf(list_stream, "\nLINE   FUNCTION%s\n",
                        "   [SRC BYTES,CMNT BYTES,LINES,BYTES/LINE,FUNCS CALLED,CTRL STMTS,BRACE LVLS]");
        files++;
        // Only files with a non-zero size enter the divisor of the byte and line averages, while
        // the ranges take in each listed file. Sizes 0 and 300 give an average of 300.00 with the
        // range 0 to 300.
        if (file->size)
            nonempty++;
        bytes_sum += file->size;
        lines_sum += file->lines;
        size_mm.add(file->size);
        lines_mm.add(file->lines);

        auto listed = items_of_file.find(file);
        const std::vector<uint32_t> &candidates = listed == items_of_file.end() ? none : listed->second;
        std::vector<TableRow> rows;
        // The candidates are indices into items, not pointers, because ftree_write_alias_lines
        // needs the position in the full sorted array.
        for (uint32_t i : candidates) {
            FunctionEntry *e = items[i];
            if (ftree_is_placeholder(e))
                continue;
            if ((e->record->status & FUNC_DEFINED) && e->record->file == file)
                rows.push_back({e, "", e->record->line});
            if ((e->status & FUNC_MULTIPLE) || (e->record->status & FUNC_OVERLOADED))
                for (DefinitionPlace *p = e->places; p; p = p->next)
                    if (p->file == file)
                        rows.push_back({e, p->type_text && p->type_text->text ? p->type_text->text : "", p->line});
        }
        // By name, the comparison ignores case and falls back to the line, so definitions of one
        // name stand in line order. Rows that still tie keep their item order because the sort is
        // stable.
        std::stable_sort(rows.begin(), rows.end(), [by_line](const TableRow &x, const TableRow &y) {
            if (by_line)
                return x.line < y.line;
            int c = strcasecmp(x.entry->name, y.entry->name);
            return c ? c < 0 : x.line < y.line;
        });
        size_t cursor = 0;
        uint32_t file_rows = 0;
        unsigned long rb = 0, rc = 0, rl = 0, rcalls = 0, rctrl = 0, rbr = 0;
        bool outside = false;
        // Writes a further definition, which has no measurements of its own. It raises the row
        // count but adds nothing to the byte, line or call sums.
        auto write_further = [&](const TableRow &row) {
            checked_fprintf(list_stream, "%-5u: ", row.line);
            write_typed_name(row.entry, row.type);
            checked_fprintf(list_stream, "  [%s definition of (%u)]\n",
                            (row.entry->record->status & FUNC_OVERLOADED) ? "overload" : "multiple",
                            row.entry->record->xref_number);
            file_rows++;
        };
        for (uint32_t i : candidates) {
            FunctionEntry *e = items[i];
            FunctionRecord *r = e->record;
            if (r->file != file || !(r->status & FUNC_DEFINED) || r->visited || ftree_is_placeholder(e))
                continue;
            while (cursor < rows.size() && rows[cursor].type[0] != '\0') {
                const TableRow &row = rows[cursor];
                bool before = by_line ? row.line < r->line
                                      : (std::strcmp(row.entry->name, e->name) < 0 ||
                                         (std::strcmp(row.entry->name, e->name) == 0 && row.line < r->line));
                if (!before)
                    break;
                write_further(row);
                cursor++;
            }
            if (cursor < rows.size())
                cursor++;
            checked_fprintf(list_stream, "%-5u: ", r->line);
            ftree_write_function_text(e, false, list_stream);
            checked_fprintf(list_stream, "  (%u)", r->xref_number);
            if (r->status & FUNC_OVERLOADED)
                checked_fprintf(list_stream, " <%u * overloaded>", r->overload_count);
            bool out = called_from_outside(r);
            // One function called from another file is enough to suppress the note at the end of
            // this table.
            outside = outside || out;
            if (!out)
                checked_fputs(" [INTERNAL]", list_stream);
            // A record with no lines gets 0.00 instead of a division by zero; 200 bytes on 10
            // lines give 20.00.
            double per_line = r->lines ? (double)r->bytes / r->lines : 0.0;
            // The order of the values must match the bracketed column names in the heading written
            // above.
            checked_fprintf(list_stream, " [%lu,%lu,%u,%.2lf,%u,%u,%u]\n", (unsigned long)r->bytes,
                            (unsigned long)r->comment_bytes, r->lines, per_line, r->calls_made, r->control_statements,
                            r->brace_levels);
            file_rows++;
            rb += r->bytes;
            rc += r->comment_bytes;
            rl += r->lines;
            rcalls += r->calls_made;
            rctrl += r->control_statements;
            rbr += r->brace_levels;
            bytes_mm.add(r->bytes);
            comment_mm.add(r->comment_bytes);
            flines_mm.add(r->lines);
            ctrl_mm.add(r->control_statements);
            brace_mm.add(r->brace_levels);
            ftree_write_alias_lines(i, items, count, 7);
        }
        // Writes the further definitions that follow the last function. A file holding nothing but
        // further definitions gets its whole table from this loop.
        for (; cursor < rows.size(); cursor++)
            if (rows[cursor].type[0] != '\0')
                write_further(rows[cursor]);
        checked_fprintf(list_stream, "[%u FUNCTIONS", file_rows);
        // The divisor is the number of rows, further definitions included, and is tested first
        // because it can be zero. Bytes per line is instead the ratio of the two sums and has its
        // own zero test.
        if (file_rows) {
            double n = file_rows;
            checked_fprintf(list_stream, ", AVERAGE VALUES: %.2f, %.2f, %.2f, %.2f, %.2f, %.2f, %.2f", rb / n, rc / n,
                            rl / n, rl ? (double)rb / rl : 0.0, rcalls / n, rctrl / n, rbr / n);
        }
        checked_fputs("]\n", list_stream);
        if (!outside)
            checked_fputs("NOTE: NONE OF THESE FUNCTIONS WILL BE CALLED OUTSIDE THIS FILE!\n", list_stream);
        checked_fputs("\n", list_stream);
        total_rows += file_rows;
        rows_mm.add(file_rows);
        fbytes += rb;
        fcomments += rc;
        flines += rl;
        fctrls += rctrl;
        fbraces += rbr;
    }
    // Without a single table there is no summary box either, and past this point files is at least
    // 1, which the functions-per-file average divides by.
    if (!titled)
        return;
    // Falling back to 1 keeps the averages at 0.00 when no rows were written, or avoids dividing
    // by zero when all listed files had size 0.
    double rows_d = total_rows ? total_rows : 1;
    double files_d = nonempty ? nonempty : 1;
    list_write_border(list_stream, true, 1, 1);
    framed(str_format("FILES REFERENCED                         : %u", files), 3);
    framed(str_format("FUNCTIONS REFERENCED                     : %u", total_rows), 3);
    framed(str_format("AVERAGE # OF FUNCTIONS/FILE              : %.2f  [%lu ... %lu]", (double)total_rows / files,
                      rows_mm.low, rows_mm.high), 3);
    framed(str_format("AVERAGE # OF BYTES/FILE                  : %.2f  [%lu ... %lu]", bytes_sum / files_d,
                      size_mm.low, size_mm.high), 3);
    framed(str_format("AVERAGE # OF LINES/FILE                  : %.2f  [%lu ... %lu]", lines_sum / files_d,
                      lines_mm.low, lines_mm.high), 3);
    framed(str_format("AVERAGE # OF BYTES/FUNCTION              : %.2f  [%lu ... %lu]", fbytes / rows_d, bytes_mm.low,
                      bytes_mm.high), 3);
    framed(str_format("AVERAGE # OF COMMENT BYTES/FUNCTION      : %.2f  [%lu ... %lu]", fcomments / rows_d,
                      comment_mm.low, comment_mm.high), 3);
    framed(str_format("AVERAGE # OF LINES/FUNCTION              : %.2f  [%lu ... %lu]", flines / rows_d,
                      flines_mm.low, flines_mm.high), 3);
    // Taken from the overall sums, so long functions weigh more than in a mean of the single
    // ratios. It has no range because no per-function ratios are collected.
    framed(str_format("AVERAGE # OF BYTES/LINE                  : %.2f", flines ? (double)fbytes / flines : 0.0), 3);
    framed(str_format("AVERAGE # OF CONTROL STATEMENTS/FUNCTION : %.2f  [%lu ... %lu]", fctrls / rows_d, ctrl_mm.low,
                      ctrl_mm.high), 3);
    framed(str_format("AVERAGE # OF BRACE LEVELS/FUNCTION       : %.2f  [%lu ... %lu]", fbraces / rows_d,
                      brace_mm.low, brace_mm.high), 3);
    list_write_border(list_stream, false, 0, 2);
}
