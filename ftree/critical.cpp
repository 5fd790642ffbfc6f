// Critical call path ("-n", "-na"): from the functions with the deepest call
// nesting, only the branches that lead down the longest call chains, each
// line marked with its depth. The lines below a line are walked with an
// explicit stack, so a chain of any length fits.
#include "ftree/exports.h"

#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/frames.h"
#include "core/messages.h"
#include "core/poll.h"
#include "core/tree.h"
#include "ftree/model.h"
#include "ftree/reports.h"
#include "ftree/settings.h"

namespace {

bool makes_calls(const FunctionEntry *e)
{
    return e->record->calls != nullptr;
}

// Records on the path from the start line down to the current line.
std::unordered_map<const FunctionRecord *, unsigned> path;

bool on_path(const FunctionEntry *e)
{
    return path.find(e->record) != path.end();
}

void path_push(const FunctionEntry *e)
{
    // As path_pop() erases a key at zero, a key in the map always means that the record is on the
    // path.
    path[e->record]++;
}

void path_pop(const FunctionEntry *e)
{
    auto it = path.find(e->record);
    if (it != path.end() && --it->second == 0)
        path.erase(it);
}

void put(const char *text)
{
    if (list_stream)
        checked_fputs(text, list_stream);
}

// "type name()" for a return type ending in ':' (a qualifier), else "name()".
void write_name(const FunctionEntry *e, const char *before)
{
    if (!list_stream)
        return;
    const char *type = e->record->return_type ? e->record->return_type : "";
    size_t len = std::strlen(type);
    if (len > 0 && type[len - 1] == ':')
        checked_fprintf(list_stream, "%s%s%s()", before, type, e->name);
    else
        checked_fprintf(list_stream, "%s%s()", before, e->name);
}

// The callees of a line that lie on its critical branches: of a run of
// consecutive calls of one callee only the last counts; the callees off the
// path with the deepest level, and those on the path at least that deep.
std::vector<FunctionEntry *> critical_callees(const FunctionEntry *e)
{
    poll_gui_events();
    std::vector<FunctionEntry *> calls;
    for (CallNode *n = e->record->calls; n; n = n->next) {
        if (!n->callee || !n->callee->record)
            continue;
        // Skips a call when the next node has the same callee, so A A B is taken as A B.
        if (n->next && n->next->callee == n->callee)
            continue;
        calls.push_back(n->callee);
    }
    // Only callees off the path set the mark. If all of them are on the path it stays 0, and then
    // each of them qualifies.
    uint32_t deepest = 0;
    for (FunctionEntry *c : calls)
        if (!on_path(c) && c->record->nesting_level > deepest)
            deepest = c->record->nesting_level;
    std::vector<FunctionEntry *> collected;
    std::unordered_set<const FunctionEntry *> seen;
    for (FunctionEntry *c : calls) {
        // With levels 3, 5 and 5 off the path and 6 on it, deepest is 5: both fives and the six
        // are taken, the three is left out. Callees that are repeated further on are kept once, at
        // their first place.
        bool take = on_path(c) ? c->record->nesting_level >= deepest : c->record->nesting_level == deepest;
        if (take && seen.insert(c).second)
            collected.push_back(c);
    }
    return collected;
}

// The critical lines below a start line, depth first.
void write_critical_children(FunctionEntry *start)
{
    struct Frame {
        std::vector<FunctionEntry *> callees;
        size_t index;
        bool returning;
    };
    std::vector<Frame> stack;
    stack.push_back({critical_callees(start), 0, false});
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.returning) {
            // Back from the lines below the callee at f.index.
            f.returning = false;
            FunctionEntry *done = f.callees[f.index];
            tree_levels[tree_depth].open = 0;
            // The separator is drawn only between two callees that both make calls, so lines
            // without a subtree stay close together.
            if (f.index + 1 < f.callees.size() && makes_calls(f.callees[f.index + 1]) && makes_calls(done))
                write_tree_indent(false);
            tree_depth--;
            path_pop(done);
            f.index++;
            continue;
        }
        if (f.index >= f.callees.size()) {
            stack.pop_back();
            if (!stack.empty())
                stack.back().returning = true;
            continue;
        }
        FunctionEntry *c = f.callees[f.index];
        FunctionRecord *r = c->record;
        const bool first = f.index == 0;
        // The list holds nothing but lines to be written, so the plain index decides; no
        // look-ahead over hidden lines is needed.
        const bool last = f.index + 1 == f.callees.size();
        int column = write_tree_indent(true);
        if (last)
            tree_levels[tree_depth].open = 0;
        if (list_stream)
            checked_fputs(calltree_chars[last ? 4 : 8], list_stream);
        write_name(c, " ");
        // Each record is expanded once per report. Even a callee without calls gets a frame: its
        // list is empty and the next round returns from it, so depth and path are undone in one
        // place.
        if (r->visited == 0) {
            tree_depth++;
            r->visited = ++ftree_xref_counter;
            if (list_stream) {
                // The number shown is xref_number, the one the call trees print, and not the value
                // just put into visited, which serves here as a mark.
                checked_fprintf(list_stream, "  (%u)", r->xref_number);
                if (first || makes_calls(c))
                    checked_fprintf(list_stream, " (NL %d)", tree_depth);
            }
            // Must come before critical_callees(c) below, which asks on_path(): a function that
            // calls itself has to be found on the path already.
            path_push(c);
            tree_levels[tree_depth] = TreeLevel{column + 3, 1};
            // Set before push_back(), which may move the frames and invalidate f.
            f.returning = true;
            stack.push_back({critical_callees(c), 0, false});
            continue;
        }
        if (list_stream) {
            if (on_path(c))
                checked_fprintf(list_stream, "%s of (%u)", "  ...recursive call", r->xref_number);
            else if (makes_calls(c))
                checked_fprintf(list_stream, "  ...relations shown at (%u)", r->xref_number);
            if (first) {
                if (!on_path(c) && !makes_calls(c))
                    checked_fputs(" ", list_stream);
                // tree_depth was not raised in this branch, hence the + 1: a direct callee of the
                // start line shows NL 1 either way.
                checked_fprintf(list_stream, " (NL %d)", tree_depth + 1);
            }
        }
        f.index++;
    }
}

}  // namespace

void ftree_write_critical_path(FunctionEntry **items, uint32_t count)
{
    // The shared counter is borrowed to number the visited marks from 1, and both ways out of the
    // function put it back. The items, however, stay in the order of ftree_compare_level.
    const uint32_t saved_counter = ftree_xref_counter;
    ftree_xref_counter = 0;
    ftree_clear_visited();
    ftree_sort_items(items, count, ftree_compare_level);
    FunctionEntry *root = ftree_lookup_name(root_function_name.c_str());

    uint32_t deepest = 0;
    for (uint32_t i = 0; i < count; i++)
        if (makes_calls(items[i]) && items[i]->record->nesting_level > deepest)
            deepest = items[i]->record->nesting_level;
    // A chain of a single call is not worth a report: nothing is written, not even the title.
    if (deepest < 2) {
        ftree_xref_counter = saved_counter;
        return;
    }

    std::vector<FunctionEntry *> starts;
    std::unordered_set<const FunctionEntry *> listed;
    auto add_start = [&](FunctionEntry *e) {
        if (listed.insert(e).second)
            starts.push_back(e);
    };
    // The root leads when it is among the deepest; add_start() then ignores it when the loop below
    // meets it again.
    if (root && root->record->nesting_level == deepest && function_count > 1)
        add_start(root);
    for (uint32_t i = 0; i < count; i++)
        if (items[i]->record->nesting_level == deepest)
            add_start(items[i]);
    // Adds the remaining functions that make calls, after the deepest ones. Many of them are
    // passed over below because an earlier start has already reached them.
    if (option_word_a & FOPT_CRITICAL_ALL)
        for (uint32_t i = 0; i < count; i++)
            if (makes_calls(items[i]))
                add_start(items[i]);

    bool written = false;
    for (FunctionEntry *e : starts) {
        poll_gui_events();
        FunctionRecord *r = e->record;
        // A nonzero mark means that the function already has its lines below an earlier start. As
        // the marks are set while this loop runs, the order of starts decides which function heads
        // a path.
        if (r->visited != 0 || ftree_is_placeholder(e))
            continue;
        // The title waits for the first start that is really written, since placeholders can leave
        // none.
        if (!written) {
            if (list_stream)
                list_write_boxed_title(list_stream, "CRITICAL FUNCTION CALL PATH (option -n[a], NL...nestinglevel)",
                                       -1, 1, 2);
            msg_printf("writing critical function call path (option -n[a])\n");
            written = true;
        } else {
            put("\n");
        }
        tree_levels.clear();
        tree_levels[0] = TreeLevel{1, 1};
        tree_depth = 0;
        // Marked before the walk, so that a call back to the start is written as recursion and not
        // expanded again.
        r->visited = ++ftree_xref_counter;
        write_name(e, "");
        if (list_stream)
            checked_fprintf(list_stream, "  (%u) (NL %u)", r->xref_number, 0u);
        path.clear();
        path_push(e);
        write_critical_children(e);
        path.clear();
        tree_depth = 0;
        put("\n");
    }
    if (written)
        put("\n");
    ftree_xref_counter = saved_counter;
}
