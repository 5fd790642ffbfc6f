// Report driver of the function tree: completes the model (call counts,
// default return types, call nesting levels), builds the sorted item array
// and writes the call trees and the lists after them in their fixed order.
#include "ftree/reports.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

#include "core/deps.h"
#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/pageframe.h"
#include "core/poll.h"
#include "core/stats.h"
#include "core/utils.h"
#include "ftree/exports.h"
#include "ftree/asm.h"
#include "ftree/browse.h"
#include "ftree/model.h"
#include "ftree/pages.h"
#include "core/nametab.h"
#include "ftree/parser.h"
#include "ftree/pending.h"
#include "ftree/settings.h"
#include "core/bridge.h"

// Turns the table of functions into a name-sorted array of entry pointers, works out figures on
// the records behind them, then passes the array to the report, export, database and browse
// writers. The steps build on each other: call counts and nesting levels are stored in the
// records, and the highest level can pick the root of the trees. Entries without a record are left
// out of the array, so the code that takes it uses the record unchecked. The visited mark in the
// records is shared by the counting and level passes, which clear it before they start.
uint32_t ftree_xref_counter;
uint32_t ftree_expansion_counter;
uint32_t ftree_max_level;
uint32_t ftree_graph_nodes;
unsigned long ftree_graph_connections;
bool ftree_tree_heading_written;

namespace {

const char *file_name_of(const FunctionRecord *r)
{
    return r->file && r->file->name ? r->file->name : "";
}

// Orders by name, then return type, file name and line, so that functions of the same name still
// get a fixed order. Both entries need a record. Names differing only in case, such as "Open" and
// "open", tie here and are decided by the later keys.
int compare_names(const FunctionEntry *a, const FunctionEntry *b)
{
    int c = strcasecmp(a->name, b->name);
    if (c)
        return c;
    // A missing type compares as empty text and so sorts ahead of a named one; this matters
    // because the main sort runs before default types are filled in.
    const char *ta = a->record && a->record->return_type ? a->record->return_type : "";
    const char *tb = b->record && b->record->return_type ? b->record->return_type : "";
    c = strcasecmp(ta, tb);
    if (c)
        return c;
    c = strcasecmp(file_name_of(a->record), file_name_of(b->record));
    if (c)
        return c;
    if (a->record->line != b->record->line)
        return a->record->line < b->record->line ? -1 : 1;
    return 0;
}

// The sort hands over the address of an array element, which is itself a pointer to an entry, so
// one dereference gives the entry.
const FunctionEntry *slot(const void *p)
{
    return *static_cast<FunctionEntry *const *>(p);
}

void flush_all_streams()
{
    if (list_stream)
        std::fflush(list_stream);
    if (html_calltree_stream)
        std::fflush(html_calltree_stream);
    if (rtf_stream)
        std::fflush(rtf_stream);
}

void write_database_timed(FunctionEntry **items, uint32_t count)
{
    // Flushing first puts the buffered report text into the output time instead of the database
    // time.
    flush_all_streams();
    time_output += elapsed_ms();
    ftree_write_database(items, count);
    time_database_write += elapsed_ms();
}

}  // namespace

int ftree_compare_name(const void *a, const void *b)
{
    return compare_names(slot(a), slot(b));
}

// Fewest calls first, ties by name. The values are compared and not subtracted, since an unsigned
// difference would wrap: 2 - 5 is a huge number, not a negative one.
int ftree_compare_calls(const void *a, const void *b)
{
    uint32_t ca = slot(a)->record->calls_to_count, cb = slot(b)->record->calls_to_count;
    if (ca != cb)
        return ca < cb ? -1 : 1;
    return compare_names(slot(a), slot(b));
}

int ftree_compare_line(const void *a, const void *b)
{
    uint32_t la = slot(a)->record->line, lb = slot(b)->record->line;
    if (la != lb)
        return la < lb ? -1 : 1;
    return compare_names(slot(a), slot(b));
}

int ftree_compare_level(const void *a, const void *b)
{
    uint32_t la = slot(a)->record->nesting_level, lb = slot(b)->record->nesting_level;
    if (la != lb)
        return la < lb ? -1 : 1;
    return compare_names(slot(a), slot(b));
}

void ftree_sort_items(FunctionEntry **items, uint32_t count, int (*compare)(const void *, const void *))
{
    // The array may be empty, and then its data pointer may be null; the test keeps that from
    // reaching qsort.
    if (count > 1)
        std::qsort(items, count, sizeof(FunctionEntry *), compare);
}

// Goes through the whole table and not just an item array, so marks are also cleared for records
// that the caller's array does not hold.
void ftree_clear_visited()
{
    for (unsigned b = 0; b < FUNCTION_BUCKETS; b++)
        for (FunctionEntry *e = function_table[b]; e; e = e->next)
            if (e->record)
                e->record->visited = 0;
}

// Matches the exact case, unlike the sort. An entry of that name without a record is passed over
// and the search goes on down the chain, so a result always has a record.
FunctionEntry *ftree_lookup_name(const char *name)
{
    if (!name)
        return nullptr;
    for (FunctionEntry *e = function_table[hash_name(name)]; e; e = e->next)
        if (std::strcmp(e->name, name) == 0 && e->record)
            return e;
    return nullptr;
}

namespace {

// The calls each calling record makes, counted by called record and sorted
// by it; a record's calls are counted when first asked for, and forgotten
// once every record it calls has asked (counted again if one asks twice).
struct CalleeCounts {
    std::vector<std::pair<const FunctionRecord *, uint32_t>> counts;
    // Number of distinct called records that have not asked yet; at zero the entry is dropped,
    // which limits how many callers are held at once.
    size_t unasked = 0;
};
std::unordered_map<const FunctionRecord *, CalleeCounts> callee_counts;

// Returns how often caller calls callee, or 0 if it does not. If a caller calls A, B and A again,
// the counts become A 2 and B 1 with two unasked; the request for A returns 2, and the one for B
// returns 1 and drops the entry. Counting once per caller avoids walking its call list again for
// each callee.
uint32_t calls_between(const FunctionRecord *caller, const FunctionRecord *callee)
{
    auto [it, added] = callee_counts.try_emplace(caller);
    auto &counts = it->second.counts;
    if (added) {
        std::vector<const FunctionRecord *> called;
        for (CallNode *n = caller->calls; n; n = n->next)
            if (n->callee && n->callee->record)
                called.push_back(n->callee->record);
        // Sorting brings equal pointers together for the counting loop and allows the binary
        // search below. std::less is used because a plain < between unrelated pointers has no
        // guaranteed order.
        std::sort(called.begin(), called.end(), std::less<const FunctionRecord *>());
        for (const FunctionRecord *c : called)
            if (!counts.empty() && counts.back().first == c)
                counts.back().second++;
            else
                counts.emplace_back(c, 1);
        it->second.unasked = counts.size();
    }
    auto found = std::lower_bound(counts.begin(), counts.end(), callee,
                                  [](const auto &entry, const FunctionRecord *key) {
                                      return std::less<const FunctionRecord *>()(entry.first, key);
                                  });
    if (found == counts.end() || found->first != callee)
        return 0;
    // Copied out before the erase, which destroys the vector that found points into.
    uint32_t calls = found->second;
    if (--it->second.unasked == 0)
        callee_counts.erase(it);
    return calls;
}

}  // namespace

// Fills in the calls to and from each record and the size of the call graph. Totals are added to
// what the fields already hold, so a second run on the same model would count the calls twice.
void ftree_count_calls(FunctionEntry **items, uint32_t count)
{
    ftree_clear_visited();
    ftree_graph_nodes = 0;
    ftree_graph_connections = 0;
    for (uint32_t i = 0; i < count; i++) {
        FunctionRecord *r = items[i]->record;
        // Several items can share one record; without this test its calls would be added once per
        // item.
        if (r->visited)
            continue;
        bool in_graph = (r->status & (FUNC_DEFINED | FUNC_CALLED)) != 0;
        if (in_graph)
            ftree_graph_nodes++;
        for (CallerNode *c = r->callers; c; c = c->next) {
            // Counted before the check below, so a caller node without a record still adds a
            // connection.
            if (in_graph)
                ftree_graph_connections++;
            if (!c->caller || !c->caller->record)
                continue;
            uint32_t calls = calls_between(c->caller->record, r);
            c->calls_from_caller += calls;
            r->calls_to_count += calls;
        }
        r->visited = 1;
    }
    // Drops what is left for callers whose callees did not all ask. Swapping with an empty map
    // also releases the table's memory, and no record pointers stay behind as keys.
    std::unordered_map<const FunctionRecord *, CalleeCounts>().swap(callee_counts);
    for (uint32_t i = 0; i < count; i++) {
        FunctionRecord *r = items[i]->record;
        // A number that is already set is kept; only a zero is replaced by the length of the call
        // list.
        if (r->calls_made == 0)
            for (CallNode *n = r->calls; n; n = n->next)
                r->calls_made++;
    }
    ftree_clear_visited();
}

// The nesting level of every record reachable from the start: a depth-first
// walk with an explicit stack, so that a call chain of any length fits. A
// callee on the current path (a cycle) that has no level yet counts as 2.
static void compute_level(FunctionRecord *start)
{
    // One record on the current path: node is the next call to look at, best the highest level
    // among the callees seen so far.
    struct Frame {
        FunctionRecord *record;
        CallNode *node;
        uint32_t best;
    };
    std::vector<Frame> stack;
    start->visited = 1;
    stack.push_back({start, start->calls, 0});
    while (!stack.empty()) {
        Frame &f = stack.back();
        // Of consecutive nodes naming the same callee only the last counts.
        while (f.node && f.node->next && f.node->next->callee == f.node->callee)
            f.node = f.node->next;
        if (!f.node) {
            FunctionRecord *done = f.record;
            // One more than the deepest callee: if A calls B and B calls C, which calls nothing, C
            // is 1, B is 2 and A is 3. This also overwrites a provisional 2 set by a cycle. If A
            // and B call each other and the walk starts at A, B sees A as 2 and becomes 3, and A
            // ends as 4.
            done->nesting_level = f.best + 1;
            // The mark means "on the current path", so it goes when the record leaves the stack;
            // its level, now above zero, keeps it from being walked again.
            done->visited = 0;
            stack.pop_back();
            if (!stack.empty() && done->nesting_level > stack.back().best)
                stack.back().best = done->nesting_level;
            continue;
        }
        CallNode *n = f.node;
        // Moved on before any push, because growing the vector may relocate the frames and leave f
        // dangling. The push is therefore followed by continue, and f is fetched anew.
        f.node = n->next;
        FunctionRecord *callee = n->callee ? n->callee->record : nullptr;
        if (!callee)
            continue;
        if (!callee->visited && callee->nesting_level == 0) {
            poll_gui_events();
            callee->visited = 1;
            stack.push_back({callee, callee->calls, 0});
            continue;
        }
        if (callee->visited && callee->nesting_level == 0)
            callee->nesting_level = 2;
        if (callee->nesting_level > f.best)
            f.best = callee->nesting_level;
    }
}

// Level 0 means not yet known. Records that call nothing start at 1, and the others get their
// level from the walks below.
void ftree_compute_nesting_levels(FunctionEntry **items, uint32_t count)
{
    ftree_clear_visited();
    for (uint32_t i = 0; i < count; i++) {
        FunctionRecord *r = items[i]->record;
        r->nesting_level = r->calls ? 0 : 1;
    }
    for (uint32_t i = 0; i < count; i++) {
        FunctionRecord *r = items[i]->record;
        // Starting from records nobody calls comes first, since levels inside a cycle depend on
        // where the walk enters it.
        if (!r->callers && r->nesting_level == 0)
            compute_level(r);
    }
    for (uint32_t i = 0; i < count; i++) {
        FunctionRecord *r = items[i]->record;
        // What remains was not reached from any such start, as with two functions that only call
        // each other, so each is used as a start itself.
        if (r->nesting_level == 0)
            compute_level(r);
    }
}

void ftree_reports_reset_state()
{
    ftree_xref_counter = 0;
    ftree_expansion_counter = 0;
    ftree_max_level = 0;
    ftree_graph_nodes = 0;
    ftree_graph_connections = 0;
    ftree_tree_heading_written = false;
}

bool ftree_is_placeholder(const FunctionEntry *e)
{
    return std::strcmp(e->name, FTREE_NONAME) == 0;
}

std::string ftree_status_text(const FunctionEntry *e)
{
    char out[8];
    ftree_status_letters(e->status | e->record->status, out);
    // Letters are taken from the flags of the entry and its record together. With no letters the
    // result is empty text, not "<>".
    return out[0] ? std::string("<") + out + ">" : std::string();
}

// Runs the whole reporting phase once the model is in place. The order matters: items are sorted
// before levels are computed, so the result for cycles follows name order and not hash order, and
// levels must be known before a root can be chosen.
void ftree_write_reports()
{
    ftree_reports_reset_state();
    ftree_apply_calldefs();
    ftree_link_masm_procedures();
    stats_compute_scan_totals();
    stats_collect_directory_totals();
    src_compute_include_depths();
    if (function_count == 0) {
        msg_printf("no items found\n");
        return;
    }
    FunctionEntry *root = ftree_lookup_name(root_function_name.c_str());

    std::vector<FunctionEntry *> array;
    array.reserve(function_count);
    for (unsigned b = 0; b < FUNCTION_BUCKETS; b++)
        for (FunctionEntry *e = function_table[b]; e; e = e->next)
            if (e->record)
                array.push_back(e);
    FunctionEntry **items = array.data();
    uint32_t count = (uint32_t)array.size();
    ftree_sort_items(items, count, ftree_compare_name);
    ftree_count_calls(items, count);
    for (uint32_t i = 0; i < count; i++) {
        FunctionRecord *r = items[i]->record;
        // Only missing types are filled in: calls from assembler take precedence, constructor
        // names get empty text, and the rest become "int".
        if (r->return_type)
            continue;
        if (r->status & FUNC_CALLED_FROM_ASM)
            r->return_type = nametab_intern_text(FTREE_ASM_TYPE);
        else if (ftree_is_constructor_name(items[i]->name))
            r->return_type = nametab_intern_text("");
        else
            r->return_type = nametab_intern_text("int");
    }
    ftree_compute_nesting_levels(items, count);
    ftree_max_level = 1;
    FunctionEntry *topmost = nullptr;
    for (uint32_t i = 0; i < count; i++)
        if (items[i]->record->nesting_level > ftree_max_level)
            ftree_max_level = items[i]->record->nesting_level;
    // The first item in name order at the highest level wins. If no level exceeds 1, there are no
    // nested calls and topmost stays null.
    for (uint32_t i = 0; i < count && ftree_max_level > 1; i++)
        if (items[i]->record->nesting_level == ftree_max_level) {
            topmost = items[i];
            break;
        }
    // A root name starting with '+' asks for the deepest function, but only if no function of that
    // literal name was found.
    if (!root && !root_function_name.empty() && root_function_name[0] == '+')
        root = topmost;

    bool database_written = false;
    if (!browse_database_only) {
        const uint32_t a = option_word_a, b = option_word_b, c = option_word_c;
        // This switch drops the trees and lists only; exports and the database are still written
        // below.
        if (!(a & FOPT_NO_OUTPUT)) {
            ftree_write_call_trees(items, count, root);
            if (list_stream)
                checked_fputs("\n", list_stream);
            flush_all_streams();
            ftree_write_pages_after_trees(items, count);
            if (list_stream) {
                if (!(a & FOPT_SHORT))
                    ftree_write_summary(items, count);
                if ((a & FOPT_CALLSTAT) && !(a & FOPT_SHORT))
                    ftree_write_call_statistics(items, count);
                if (a & FOPT_CALLERS)
                    ftree_write_cross_reference(items, count);
                if (a & FOPT_CALL_FILE_REF)
                    ftree_write_call_references(items, count);
                if (a & FOPT_CRITICAL)
                    ftree_write_critical_path(items, count);
                if (b & FOPT_FILE_XREF)
                    ftree_write_file_links(items, count);
                if (a & FOPT_DEPENDENCIES)
                    src_write_dependency_list();
                if (b & FOPT_FILETREE)
                    src_write_include_tree();
                if (a & FOPT_FILE_TABLES)
                    ftree_write_file_tables(items, count);
                if (c & FOPT_DIRSTAT)
                    stats_write_directory_report("functions");
            }
            flush_all_streams();
        }
        ftree_write_exports(items, count);
        if (option_word_a & FOPT_WRITE_DB) {
            write_database_timed(items, count);
            database_written = true;
        }
    }

    if (browse_tree_requested || browse_list_requested || browse_database_only) {
        bool cplusplus_for_browse = false;
        // When only a database is browsed, a marker name in the name table turns the C++ option on
        // for the browser. It is switched off again below only if it was set here, so a setting
        // made by the user survives.
        if (browse_database_only && nametab_find("_KAL_CPLUSPLUS_ANALYZED_", name_table[hash_name("_KAL_CPLUSPLUS_ANALYZED_")]) &&
            !(option_word_a & FOPT_CPLUSPLUS)) {
            option_word_a |= FOPT_CPLUSPLUS;
            cplusplus_for_browse = true;
        }
        time_output += elapsed_ms();
        ftree_browse(items, count);
        time_misc += elapsed_ms();
        // Reached when the block above was skipped for browsing only; the flag prevents a second
        // write in the other case.
        if ((option_word_a & FOPT_WRITE_DB) && !database_written)
            write_database_timed(items, count);
        if (cplusplus_for_browse)
            option_word_a &= ~FOPT_CPLUSPLUS;
    }
    flush_all_streams();
}
