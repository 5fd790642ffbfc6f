// Lists after the call trees: call statistics ("-c"), the caller-member
// list ("-Z"), the call reference list ("-z") and the source file cross
// links ("-y"). They name functions by the numbers the call trees gave.
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/poll.h"
#include "ftree/model.h"
#include "ftree/reports.h"
#include "ftree/settings.h"

namespace {


// Writes four lists to the shared list stream, each after sorting the caller's item array in
// place. The first three walk the functions and use the visited flag of the records, so that a
// function known under several names is described once; the file link list works on sets of file
// positions instead. A title and its progress message are held back until the first entry is due,
// so an empty list leaves no heading. Call counts per member are worked out on the call nodes
// themselves just before they are printed.
void boxed_title(const char *title)
{
    list_write_boxed_title(list_stream, title, -1, 1, 2);
}

}  // namespace

// Prints the other names of the record at index, looking only at later items, and then marks the
// record visited. The caller must therefore come here with the first listed entry of a record. If
// the record is already visited, no alias is printed.
void ftree_write_alias_lines(uint32_t index, FunctionEntry **items, uint32_t count, int indent)
{
    FunctionRecord *r = items[index]->record;
    bool first = true;
    // share_count entries hold the record, items[index] among them: once the
    // others are met, no later item can hold it.
    uint32_t others = r->share_count > 0 ? r->share_count - 1 : 0;
    // The count ends the scan early: with a share_count of 3, two aliases are awaited and the loop
    // stops after the second. The visited flag does not change inside the loop, so it acts as a
    // check on entry.
    for (uint32_t i = index + 1; i < count && others > 0 && !r->visited; i++) {
        FunctionEntry *e = items[i];
        if (e->record != r)
            continue;
        others--;
        // The empty string printed with width indent yields that many blanks; later names are
        // padded to stand below the first.
        checked_fprintf(list_stream, "%*s%s%s", indent, "", first ? "  alias: " : "         ", e->name);
        first = false;
        // Parentheses are left out only for a macro alias whose record is neither called nor a
        // prototype.
        if (!((e->status & FUNC_MACRO_ALIAS) && !(r->status & (FUNC_CALLED | FUNC_PROTOTYPE))))
            checked_fputs("()", list_stream);
        checked_fputs("\n", list_stream);
    }
    r->visited = 1;
}

// Lists each chosen record once with its number, status and call count. The reverse option changes
// the wording only; the figure comes from calls_to_count either way.
void ftree_write_call_statistics(FunctionEntry **items, uint32_t count)
{
    const uint32_t a = option_word_a;
    ftree_sort_items(items, count, (a & FOPT_CALLSTAT_SORTED) ? ftree_compare_calls : ftree_compare_name);
    ftree_clear_visited();
    const bool reverse = (a & FOPT_REVERSE) != 0;
    bool titled = false;
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        FunctionEntry *e = items[i];
        FunctionRecord *r = e->record;
        uint32_t s = r->status;
        // Exact comparison of the status: a macro alias or prototype with further flags is still
        // listed. A function numbered by the call trees is listed whatever the options say.
        bool listed = ((a & FOPT_ALL) && s != FUNC_MACRO_ALIAS && s != FUNC_PROTOTYPE &&
                       s != (FUNC_PROTOTYPE | FUNC_POINTER_RESULT)) ||
                      ((a & FOPT_PROTO_ONLY) && s != FUNC_MACRO_ALIAS) || r->xref_number != 0;
        // An entry skipped here for its own name does not mark the record, so another name of the
        // same record can still be listed.
        if (!listed || r->visited || ftree_is_placeholder(e) || std::strcmp(e->name, "main") == 0)
            continue;
        if (!titled) {
            titled = true;
            boxed_title(reverse ? "FUNCTION CALLER STATISTICS (option -c[s])" : "FUNCTION CALL STATISTICS (option -c[s])");
            msg_printf("writing function %s statistics (option -c[s])\n", reverse ? "caller" : "call");
        }
        ftree_write_function_text(e, false, list_stream);
        checked_fprintf(list_stream, "  (%u) %s <%u %s>\n", r->xref_number, ftree_status_text(e).c_str(), r->calls_to_count,
                        reverse ? "callers" : "calls");
        // Besides printing the aliases, this sets the visited flag that keeps them from getting
        // entries of their own later in the loop.
        ftree_write_alias_lines(i, items, count, 0);
        checked_fputs("\n", list_stream);
    }
}

// Leaves the number of calls to a callee on its first node and (uint32_t)-1 on the repeats. For
// calls to A, B, A the marks become 2, 1, -1 and xref_calls_count grows by 3. After one run no
// mark is zero, so a second run on the same record adds nothing.
void ftree_count_member_calls(FunctionRecord *r)
{
    for (CallNode *n = r->calls; n; n = n->next) {
        // Nonzero means the node was counted as a repeat of an earlier one, or was handled by a
        // previous run.
        if (n->duplicate_mark != 0)
            continue;
        n->duplicate_mark = 1;
        for (CallNode *m = n->next; m; m = m->next)
            if (m->callee == n->callee && m->duplicate_mark == 0) {
                n->duplicate_mark++;
                m->duplicate_mark = (uint32_t)-1;
            }
        r->xref_calls_count += n->duplicate_mark;
    }
}

// For each numbered function, prints its callers above its own line and its members below it.
void ftree_write_cross_reference(FunctionEntry **items, uint32_t count)
{
    ftree_sort_items(items, count, (option_word_a & FOPT_CALLERS_SORTED) ? ftree_compare_calls : ftree_compare_name);
    ftree_clear_visited();
    bool titled = false;
    for (uint32_t i = 0; i < count; i++) {
        poll_gui_events();
        FunctionEntry *e = items[i];
        FunctionRecord *r = e->record;
        if (r->xref_number == 0)
            continue;
        if (!titled) {
            titled = true;
            boxed_title("FUNCTION CALLER-MEMBER LIST (option -Z[s])");
            msg_printf("writing function caller-member list (option -Z[s])\n");
        }
        // A further name of a record already shown gets a pointer to its number instead of a
        // second copy of the relations.
        if (r->visited) {
            checked_fprintf(list_stream, "%s()  ...relations shown at (%u)\n\n", e->name, r->xref_number);
            continue;
        }
        r->visited = 1;
        if (!r->callers)
            checked_fputs("      <no callers>\n", list_stream);
        for (CallerNode *c = r->callers; c; c = c->next) {
            FunctionRecord *cr = c->caller->record;
            // Records are compared, not entries, so a call through an alias of the function also
            // counts as recursion.
            checked_fprintf(list_stream, "      %s()  (%u) <%u%s>\n", c->caller->name, cr->xref_number,
                            c->calls_from_caller, cr == r ? ", recursion" : "");
        }
        // Has to run before the function line, which prints xref_calls_count, and before the
        // member loop, which reads the marks.
        ftree_count_member_calls(r);
        checked_fprintf(list_stream, "%s()  (%u) %s <%s%s, %u> <%u calls to, %u calls from>\n", e->name, r->xref_number,
                        ftree_status_text(e).c_str(), ftree_place_directory(r),
                        r->file && r->file->name ? r->file->name : "", r->line, r->calls_to_count,
                        r->xref_calls_count);
        if (!r->calls)
            checked_fputs("      <no members>\n", list_stream);
        for (CallNode *n = r->calls; n; n = n->next) {
            // Repeats are dropped because their calls are already in the count of the first node;
            // a callee without a record has no number to show.
            if (n->duplicate_mark == (uint32_t)-1 || !n->callee || !n->callee->record)
                continue;
            FunctionRecord *cr = n->callee->record;
            checked_fprintf(list_stream, "      %s()  (%u) <%u%s>\n", n->callee->name, cr->xref_number,
                            n->duplicate_mark, cr == r ? ", recursion" : "");
        }
        checked_fputs("\n", list_stream);
    }
}

// Lists for each numbered function the lines it is called from, grouped by file number, and closes
// with the index that resolves those numbers. Gathering all calls beforehand avoids a search
// through every caller for each function listed.
void ftree_write_call_references(FunctionEntry **items, uint32_t count)
{
    ftree_sort_items(items, count, ftree_compare_name);
    ftree_clear_visited();

    // The calls into each function, gathered once in the order the list
    // shows them: by calling file in file-table order, then by calling entry
    // in list order, then in source order.
    struct CallPlace {
        const FileRecord *file;
        uint32_t line;
    };
    std::unordered_map<const FileRecord *, std::vector<const FunctionRecord *>> callers_by_file;
    for (uint32_t k = 0; k < count; k++) {
        const FunctionRecord *cr = items[k]->record;
        // Callers without a number or a file are left out, since their calls could not be placed
        // under a file heading.
        if (cr->xref_number != 0 && cr->file)
            callers_by_file[cr->file].push_back(cr);
    }
    std::unordered_map<const FunctionRecord *, std::vector<CallPlace>> calls_into;
    // Going file by file keeps the calls from one file next to each other in every vector; the
    // printing loop relies on this to write each file heading once.
    for (FileRecord *file = file_table; file; file = file->next) {
        auto group = callers_by_file.find(file);
        if (group == callers_by_file.end())
            continue;
        for (const FunctionRecord *cr : group->second)
            for (CallNode *n = cr->calls; n; n = n->next)
                if (n->callee && n->callee->record)
                    calls_into[n->callee->record].push_back({file, n->line});
    }

    bool titled = false;
    for (uint32_t i = 0; i < count; i++) {
        FunctionEntry *e = items[i];
        FunctionRecord *r = e->record;
        if (r->xref_number == 0)
            continue;
        poll_gui_events();
        if (!titled) {
            titled = true;
            boxed_title("FUNCTION CALL REFERENCE LIST (option -z)");
            msg_printf("writing function call reference list (option -z)\n");
        }
        if (r->visited) {
            checked_fprintf(list_stream, "%s()  ...relations shown at (%u)\n\n", e->name, r->xref_number);
            continue;
        }
        r->visited = 1;
        // File number 0 stands for a function without a file.
        checked_fprintf(list_stream, "%s()  (%u) [%u]: %u", e->name, r->xref_number, r->file ? r->file->number : 0,
                        r->line);
        auto calls = calls_into.find(r);
        if (calls != calls_into.end()) {
            const FileRecord *group = nullptr;
            size_t written = 0;
            for (const CallPlace &call : calls->second) {
                // The group starts as null, so the first call always opens a heading.
                if (call.file != group) {
                    group = call.file;
                    std::string head = str_format("\n      [%u]:", call.file->number);
                    checked_fputs(head.c_str(), list_stream);
                    // The line break is counted too: "\n      [3]:" gives 11, the same start as
                    // the 11 set for a continuation line.
                    written = head.size();
                } else if (written > 77) {
                    // The width is tested before a number is added, so a line may run past 77: at
                    // 77, " 120" is still written and brings it to 81, and the next number starts
                    // a new line.
                    checked_fputs("\n          ", list_stream);
                    written = 11;
                }
                std::string number = str_format(" %u", call.line);
                checked_fputs(number.c_str(), list_stream);
                written += number.size();
            }
        }
        checked_fputs("\n\n", list_stream);
    }
    // Written even when no function was listed.
    checked_fputs("FILE INDEX LIST\n", list_stream);
    for (FileRecord *file = file_table; file; file = file->next)
        checked_fprintf(list_stream, "%4u %s%s\n", file->number, file->dir ? file->dir : "", file->name ? file->name : "");
    checked_fputs("\n", list_stream);
}

namespace {

// The files of one side of a file's cross links, in file-table order.
using FileSet = std::set<size_t>;

// Writes one side of a file's links, or the none text if there are none. Marks from the previous
// call are cleared first, even when nothing is then written.
void write_linked_files(const FileSet *linked, const std::vector<FileRecord *> &files,
                        std::vector<FileRecord *> &marked, const char *none)
{
    // The marks tell which files were written for the file in hand.
    for (FileRecord *g : marked)
        g->mark = 0;
    marked.clear();
    if (!linked || linked->empty()) {
        checked_fputs(none, list_stream);
        return;
    }
    // The set is ordered by position in files, which gives file-table order without a sort, and it
    // holds a file once however many calls lead to it.
    for (size_t index : *linked) {
        FileRecord *g = files[index];
        checked_fprintf(list_stream, "      %s%s\n", g->dir ? g->dir : "", g->name ? g->name : "");
        g->mark = 1;
        marked.push_back(g);
    }
}

}  // namespace

// Prints for each file with items the files that call into it, its own path, and then the files it
// calls into. If a.c calls a function defined in b.c, a.c stands above b.c in the entry of b.c,
// and b.c stands below a.c in the entry of a.c.
void ftree_write_file_links(FunctionEntry **items, uint32_t count)
{
    ftree_sort_items(items, count, ftree_compare_name);

    // Which files call into which, from one pass over the calls.
    std::vector<FileRecord *> files;
    // Turns a file pointer into its position in files, the value kept in the sets.
    std::unordered_map<const FileRecord *, size_t> file_index;
    for (FileRecord *f = file_table; f; f = f->next) {
        file_index.emplace(f, files.size());
        files.push_back(f);
    }
    std::unordered_map<const FileRecord *, FileSet> referencing, referenced;
    for (uint32_t i = 0; i < count; i++) {
        const FunctionRecord *r = items[i]->record;
        // A function with no file, or with one outside the file table, is not found here and adds
        // no links.
        auto g = file_index.find(r->file);
        if (g == file_index.end())
            continue;
        // f's functions called from g: g references f.
        for (CallNode *n = r->calls; n; n = n->next)
            if (n->callee && n->callee->record && (n->callee->record->status & FUNC_DEFINED) &&
                n->callee->record->file != r->file)
                referencing[n->callee->record->file].insert(g->second);
        // g's functions called from f: f references g.
        if (r->status & FUNC_DEFINED)
            for (CallerNode *c = r->callers; c; c = c->next)
                if (c->caller && c->caller->record && c->caller->record->file != r->file)
                    referenced[c->caller->record->file].insert(g->second);
    }

    std::vector<FileRecord *> marked;
    bool titled = false;
    for (FileRecord *f : files) {
        if (f->item_count == 0)
            continue;
        poll_gui_events();
        if (!titled) {
            titled = true;
            boxed_title("SOURCE FILE CROSS LINK LIST (option -y)");
            msg_printf("writing source file cross link list (option -y)\n");
            // Done once before the first links are written, because marked knows only the marks
            // set in this run and could not clear older ones.
            file_clear_marks();
        }
        auto calling = referencing.find(f);
        // Looked up with find, so that a file without links does not gain an empty set; null
        // selects the none text.
        write_linked_files(calling == referencing.end() ? nullptr : &calling->second, files, marked,
                           "      <no files with referencing functions>\n");
        checked_fprintf(list_stream, "%s%s\n", f->dir ? f->dir : "", f->name ? f->name : "");
        auto called = referenced.find(f);
        write_linked_files(called == referenced.end() ? nullptr : &called->second, files, marked,
                           "      <no files with referenced functions>\n");
        checked_fputs("\n", list_stream);
    }
}
