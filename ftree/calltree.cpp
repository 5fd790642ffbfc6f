// Call trees and called-by trees of the main text list: the choice of roots,
// one tree per root, the lines below a line (walked with an explicit stack,
// so a chain of any depth fits), the function text and the number part.
// Every record is expanded once; later lines point back to its number.
#include <cstring>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/pageframe.h"
#include "core/poll.h"
#include "core/tree.h"
#include "ftree/model.h"
#include "ftree/pages.h"
#include "ftree/reports.h"
#include "ftree/settings.h"

namespace {

bool reverse_tree()
{
    return (option_word_a & FOPT_REVERSE) != 0;
}

// The match goes by name alone, so entries that share a listed name are passed over together.
// Without FOPT_IGNORE the list is not consulted.
bool ignored(const FunctionEntry *e)
{
    return (option_word_a & FOPT_IGNORE) && strlist_contains(ignore_function_names, e->name);
}

// The lines below a line: the callees, with "-R" the callers.
std::vector<FunctionEntry *> list_of(const FunctionRecord *r)
{
    // Order and repeats of the chain are kept. Nodes without an entry or a record are dropped
    // here, which lets LineList and the tree walk read e->record without a check.
    std::vector<FunctionEntry *> list;
    if (reverse_tree()) {
        for (CallerNode *c = r->callers; c; c = c->next)
            if (c->caller && c->caller->record)
                list.push_back(c->caller);
    } else {
        for (CallNode *n = r->calls; n; n = n->next)
            if (n->callee && n->callee->record)
                list.push_back(n->callee);
    }
    return list;
}

bool has_list(const FunctionRecord *r)
{
    // Looks only at the head of the chain, so the answer can be true while list_of() gives an
    // empty list because no node has a record.
    return reverse_tree() ? r->callers != nullptr : r->calls != nullptr;
}

// With "-i": the list holds a function not in the "-i" list.
bool has_unignored(const std::vector<FunctionEntry *> &list)
{
    for (FunctionEntry *e : list)
        if (!ignored(e))
            return true;
    return false;
}

// Without FOPT_IGNORE the head of the chain decides; with it the list is built, and one name
// outside the ignore list is enough. The other filters are left to LineList, so a subtree entered
// on this answer can still turn out to have no shown line.
bool may_descend(const FunctionRecord *r)
{
    if (!has_list(r))
        return false;
    if (option_word_a & FOPT_IGNORE)
        return has_unignored(list_of(r));
    return true;
}

// The lines of one list: which nodes are hidden, and whether a shown node
// follows each one.
struct LineList {
    // The three vectors run in parallel: one index stands for the same line in each. Hidden lines
    // stay in items and are only flagged in skip.
    std::vector<FunctionEntry *> items;
    std::vector<uint8_t> skip;
    std::vector<uint8_t> shown_later;

    explicit LineList(const FunctionRecord *r) : items(list_of(r))
    {
        size_t n = items.size();
        skip.assign(n, 0);
        shown_later.assign(n, 0);
        const uint32_t a = option_word_a, b = option_word_b;
        std::unordered_set<const FunctionEntry *> earlier;
        for (size_t i = 0; i < n; i++) {
            FunctionEntry *e = items[i];
            bool hide = false;
            // Hides an entry when the next one is the same, so the list A A B loses its first A.
            if ((a & FOPT_ONCE_CONSECUTIVE) && i + 1 < n && items[i + 1] == e)
                hide = true;
            // insert() reports false for an entry met before in this list, next to it or not, so A
            // B A loses its last A.
            if ((b & FOPT_ONCE_PER_BODY) && !earlier.insert(e).second)
                hide = true;
            if (ignored(e))
                hide = true;
            if ((b & FOPT_NOUNDEF) && !(e->record->status & FUNC_DEFINED))
                hide = true;
            if ((b & FOPT_NOLIB) && (e->record->status & FUNC_LIBRARY))
                hide = true;
            skip[i] = hide;
        }
        // Walking backwards lets one flag carry the answer. For skip = 0 1 0 1 the result is
        // shown_later = 1 1 0 0: the third line is the last one shown, although a hidden one
        // follows it.
        bool later = false;
        for (size_t i = n; i-- > 0;) {
            shown_later[i] = later;
            if (!skip[i])
                later = true;
        }
    }
};

// Records on the path from the root down to the current line.
std::unordered_map<const FunctionRecord *, unsigned> ancestor_path;

bool on_path(const FunctionRecord *r)
{
    return ancestor_path.find(r) != ancestor_path.end();
}

void path_push(const FunctionRecord *r)
{
    // A missing key starts at zero. Since path_pop() erases a key when its count returns to zero,
    // being in the map means being on the path, which is all that on_path() tests.
    ancestor_path[r]++;
}

void path_pop(const FunctionRecord *r)
{
    auto it = ancestor_path.find(r);
    if (it != ancestor_path.end() && --it->second == 0)
        ancestor_path.erase(it);
}

void put(const char *text)
{
    if (list_stream)
        checked_fputs(text, list_stream);
}

// The HTML and RTF forms of a line's function text: an expanded line that
// gave the number defines the anchor and topic, every other line links.
void page_texts(FunctionEntry *e, bool is_child, bool defines)
{
    ftree_html_function_text(e, is_child, defines, html_calltree_stream, std::string());
    ftree_rtf_function_text(e, is_child, defines);
}

void page_numbers(FunctionEntry *e)
{
    ftree_html_xref_number(e, html_calltree_stream);
    ftree_rtf_xref_number(e);
}

// Expands a line in every output: the number part of the main list (which
// gives the number), then the page texts with their number parts.
void write_expanded(FunctionEntry *e, bool is_child)
{
    // Must be read before the next call, which gives the number. A record expanded again under
    // FOPT_NOREL already has one, so its page text links instead of defining a second anchor.
    bool fresh = e->record->xref_number == 0;
    ftree_write_xref_number(e, list_stream);
    page_texts(e, is_child, fresh);
    page_numbers(e);
}

void page_line_start()
{
    if (html_calltree_stream) {
        html_write_tree_indent(html_calltree_stream);
        checked_fputs("+ ", html_calltree_stream);
    }
    if (rtf_stream) {
        rtf_write_tree_indent();
        checked_fputs("{+ }", rtf_stream);
    }
}

// The lines below the root, depth first.
void write_tree_children(FunctionEntry *root)
{
    struct Frame {
        LineList lines;
        size_t index;
        FunctionRecord *owner;
        bool returning;
        bool wrote;         // a line of this list was written
        bool child_wrote;   // the subtree just left wrote a line
    };
    // Each frame is one list being written, and its index stays on a line until the whole subtree
    // of that line is done. The caller must have put the root on the path and set up tree_depth 0
    // and its level.
    std::vector<Frame> stack;
    stack.push_back({LineList(root->record), 0, root->record, false, false, false});
    const bool norel = (option_word_c & FOPT_NOREL) != 0;
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.returning) {
            // Back from the subtree of the line at f.index.
            f.returning = false;
            // Undoes the descent made for this line. The child's level is closed before the
            // separator is drawn, and tree_depth drops only afterwards, so the separator is still
            // drawn at the child's depth.
            path_pop(f.lines.items[f.index]->record);
            tree_levels[tree_depth].open = 0;
            // The separator after a subtree, when a shown line follows.
            if (f.lines.shown_later[f.index] && f.child_wrote)
                write_tree_indent(false);
            tree_depth--;
            f.index++;
            continue;
        }
        if (f.index >= f.lines.items.size()) {
            // Copied out first because pop_back() destroys the frame that f refers to. The parent
            // uses it to leave out the separator after a subtree whose lines were all hidden.
            bool wrote = f.wrote;
            stack.pop_back();
            if (!stack.empty()) {
                stack.back().returning = true;
                stack.back().child_wrote = wrote;
            }
            continue;
        }
        poll_gui_events();
        if (f.lines.skip[f.index]) {
            f.index++;
            continue;
        }
        FunctionEntry *child = f.lines.items[f.index];
        FunctionRecord *r = child->record;
        f.wrote = true;
        int column = write_tree_indent(true);
        // The last shown line counts, not the last item: hidden lines behind it do not matter. The
        // level is closed only after write_tree_indent(true) has drawn this line's own indent.
        bool last = !f.lines.shown_later[f.index];
        if (last)
            tree_levels[tree_depth].open = 0;
        page_line_start();
        if (list_stream)
            checked_fprintf(list_stream, "%s ", calltree_chars[last ? 4 : 8]);
        ftree_write_function_text(child, true, list_stream);
        // Tested ahead of the number, because a record on the path has been numbered already and
        // would otherwise be reported as shown elsewhere. If A calls B and B calls A, the inner A
        // gives "recursive call of (1)" when A has number 1. Under FOPT_NOREL, where numbers do
        // not stop expansion, this test is what ends a cycle.
        bool recursion = on_path(r);
        if (!recursion && (r->xref_number == 0 || norel)) {
            write_expanded(child, true);
            // The root's own list is written at depth 0 without this test. A limit of 1 therefore
            // still admits the lists below the root's direct lines, and nothing deeper.
            if (may_descend(r) && (uint32_t)tree_depth + 1 <= tree_depth_limit) {
                path_push(r);
                tree_depth++;
                // The new level starts three columns to the right of this line's column: 4 leads
                // to 7.
                tree_levels[tree_depth] = TreeLevel{column + 3, 1};
                // Set before push_back(), which may move the frames and leave f dangling. The
                // continue afterwards makes the loop fetch a new reference.
                f.returning = true;
                stack.push_back({LineList(r), 0, r, false, false, false});
                continue;
            }
        } else if (recursion) {
            page_texts(child, true, false);
            if (list_stream)
                checked_fprintf(list_stream, "  ...recursive call of (%u)", r->xref_number);
            if (html_calltree_stream)
                checked_fprintf(html_calltree_stream, "<I>  ...recursive call of (%u)</I>", r->xref_number);
            if (rtf_stream)
                checked_fprintf(rtf_stream, "{  ...recursive call}{ of (%u)}", r->xref_number);
        } else {
            page_texts(child, true, false);
            // A repeated function without a list gets just its name, as there are no relations to
            // point to.
            if (has_list(r) && list_stream)
                checked_fprintf(list_stream, "  ...relations shown at (%u)", r->xref_number);
        }
        f.index++;
    }
}

void write_heading()
{
    // The flag lets many trees share one heading. The pages are opened even without a list stream,
    // and before the first tree text goes to them.
    if (ftree_tree_heading_written)
        return;
    ftree_tree_heading_written = true;
    if (list_stream) {
        list_write_boxed_title(list_stream, reverse_tree() ? "FUNCTION CALLED-BY HIERARCHY (option -R)"
                                                           : "FUNCTION CALLTREE HIERARCHY",
                               -1, 1, 2);
        checked_fputs("[related options: -m -a -f -i -noundef -u -V -l -S -Q -D -d -F -NOLIB]\n\n", list_stream);
    }
    msg_printf("writing function %s\n", reverse_tree() ? "called-by hierarchy (option -R)" : "calltree hierarchy");
    ftree_open_tree_pages();
}

bool in_search_list(const FunctionEntry *e)
{
    return strlist_contains(search_function_names, e->name);
}

}  // namespace

void ftree_open_tree_pages()
{
    html_begin_calltree_page();
    rtf_write_doc_header();
    rtf_begin_calltree_topic();
}

const char *ftree_place_directory(const FunctionRecord *record)
{
    // The directory is given only for files flagged FILE_NAME_SHARED; otherwise the text is empty.
    // It is printed directly in front of the file name, without a separator.
    if (record->file && (record->file->flags & FILE_NAME_SHARED) && record->file->dir)
        return record->file->dir;
    return "";
}

void ftree_write_function_text(FunctionEntry *entry, bool is_child, FILE *stream)
{
    if (!stream)
        return;
    FunctionRecord *r = entry->record;
    const char *type = r->return_type ? r->return_type : "";
    checked_fputs(type, stream);
    size_t len = std::strlen(type);
    // Type "int" gives "int f()", while types ending in ':' or '*' join the name directly: "A::"
    // gives "A::f()". Constructor names, and records with no status besides FUNC_POINTER_RESULT,
    // also get no blank.
    bool blank = len > 0 && type[len - 1] != ':' && type[len - 1] != '*' &&
                 (r->status & ~FUNC_POINTER_RESULT) != 0 && !ftree_is_constructor_name(entry->name);
    if (blank)
        checked_fputs(" ", stream);
    checked_fputs(entry->name, stream);
    // Only a root line can lack the parentheses, when its combined status is FUNC_MACRO_ALIAS and
    // nothing else.
    if (is_child || (entry->status | r->status) != FUNC_MACRO_ALIAS || (r->status & (FUNC_CALLED | FUNC_PROTOTYPE)))
        checked_fputs("()", stream);
    // Closes a parenthesis that the type text opened: type "int (*" and name "f" give "int
    // (*f())()".
    if (r->status & FUNC_POINTER_RESULT)
        checked_fputs(")()", stream);
}

void ftree_write_xref_number(FunctionEntry *entry, FILE *stream)
{
    FunctionRecord *r = entry->record;
    // Counts every expansion, repeated ones included, while the number below is given once and
    // then kept. Both happen before the stream test, because the pages and later back references
    // need the number even when no list is written.
    ftree_expansion_counter++;
    if (r->xref_number == 0)
        r->xref_number = ++ftree_xref_counter;
    if (!stream)
        return;
    char letters[8];
    checked_fprintf(stream, "  (%u) ", r->xref_number);
    uint32_t shown = entry->status | r->status;
    if (shown & (FUNC_DEFINED | FUNC_CALLED | FUNC_PROTOTYPE | FUNC_MACRO | FUNC_MACRO_ALIAS | FUNC_ASSEMBLER |
                 FUNC_LIBRARY))
        checked_fprintf(stream, "<%s>", ftree_status_letters(shown, letters));
    // A place is printed only for records with FUNC_DEFINED or FUNC_MACRO, as in " <a.c, 12>"; a
    // function known merely from calls or prototypes shows the question mark.
    if (!(r->status & (FUNC_DEFINED | FUNC_MACRO)))
        checked_fputs(" <?>", stream);
    else
        checked_fprintf(stream, " <%s%s, %u>", ftree_place_directory(r), r->file && r->file->name ? r->file->name : "",
                        r->line);
    if (entry->status & FUNC_MULTIPLE)
        checked_fprintf(stream, " <%u * defined>", entry->definition_count);
    if (r->status & FUNC_OVERLOADED)
        checked_fprintf(stream, " <%u * overloaded>", r->overload_count);
}

void ftree_write_call_tree(FunctionEntry *root)
{
    poll_gui_events();
    write_heading();
    FunctionRecord *r = root->record;
    ftree_write_function_text(root, false, list_stream);
    // A root that already has a number was expanded in an earlier tree, so it gets one line
    // pointing there. FOPT_NOREL writes the tree again.
    if (r->xref_number && !(option_word_c & FOPT_NOREL)) {
        if (list_stream)
            checked_fprintf(list_stream, "  ...relations shown at (%u)", r->xref_number);
        page_texts(root, false, false);
    } else {
        write_expanded(root, false);
        if (!(option_word_a & FOPT_SHORT) && may_descend(r)) {
            ancestor_path.clear();
            // The root goes on the path too, so that a call back to it is reported as recursion.
            path_push(r);
            tree_depth = 0;
            tree_levels.clear();
            tree_levels[0] = TreeLevel{1, 1};
            write_tree_children(root);
            ancestor_path.clear();
            tree_depth = 0;
        }
    }
    put("\n\n");
    if (html_calltree_stream)
        checked_fputs("\n\n", html_calltree_stream);
    if (rtf_stream)
        checked_fputs("{\n\\par}{\n\\par}", rtf_stream);
}

void ftree_write_file_trees(FunctionEntry **items, uint32_t count)
{
    // Reorders the caller's array in place so that the trees of a file follow ftree_compare_line.
    // The sort at the end brings back name order for the loop that ftree_write_call_trees() runs
    // over the same array.
    ftree_sort_items(items, count, ftree_compare_line);
    for (StringNode *w = dump_function_names; w; w = w->next) {
        std::string word = w->text;
        for (char &ch : word)
            if (ch == '\\')
                ch = '/';
        // The slash stays with the directory part: "src\a.c" becomes "src/" and "a.c". A word
        // without a slash has an empty directory and matches files of that name in different
        // directories.
        size_t slash = word.rfind('/');
        std::string dir = slash == std::string::npos ? "" : word.substr(0, slash + 1);
        std::string name = slash == std::string::npos ? word : word.substr(slash + 1);
        for (FileRecord *file = file_table; file; file = file->next) {
            if (file->dir && std::strcmp(file->dir, FILE_PSEUDO_DIR) == 0)
                continue;
            if (file->item_count == 0 || !file->name || strcasecmp(file->name, name.c_str()) != 0)
                continue;
            if (!dir.empty()) {
                std::string fdir = file->dir ? file->dir : "";
                // The given directory has to match the end of the file's directory, ignoring case:
                // "src/" fits "/proj/src/". The length is tested first because the unsigned
                // subtraction would wrap for a shorter one.
                if (fdir.size() < dir.size() || strcasecmp(fdir.c_str() + fdir.size() - dir.size(), dir.c_str()) != 0)
                    continue;
            }
            for (uint32_t i = 0; i < count; i++) {
                FunctionEntry *e = items[i];
                FunctionRecord *r = e->record;
                // Numbers are given while this loop runs, so a function already expanded inside an
                // earlier tree does not start one of its own.
                if (r->file == file && r->xref_number == 0 && (r->status & FUNC_DEFINED) && !ignored(e) &&
                    !ftree_is_placeholder(e))
                    ftree_write_call_tree(e);
            }
        }
    }
    ftree_sort_items(items, count, ftree_compare_name);
}

void ftree_write_call_trees(FunctionEntry **items, uint32_t count, FunctionEntry *root)
{
    const uint32_t a = option_word_a, b = option_word_b;
    const bool search = (a & FOPT_SEARCH) != 0;
    bool search_plus = false;
    // Trees come in the order dump files, searched names, root, remaining items. Each step numbers
    // records, and the later ones see those numbers.
    if (b & FOPT_DUMP)
        ftree_write_file_trees(items, count);
    if (search)
        for (StringNode *w = search_function_names; w; w = w->next) {
            // A "+" is no name to look up: it lets the loop over the items go on to functions
            // outside the search list.
            if (std::strcmp(w->text, "+") == 0) {
                search_plus = true;
                continue;
            }
            if (FunctionEntry *e = ftree_lookup_name(w->text))
                ftree_write_call_tree(e);
        }
    bool more = true;
    if (root && (a & FOPT_ROOT) && !(a & FOPT_REVERSE) && !(b & FOPT_DUMP)) {
        if (!(search && !in_search_list(root)) && !ignored(root) && !ftree_is_placeholder(root)) {
            ftree_write_call_tree(root);
            // The root was the only function, so the loop below has nothing left to write.
            if (function_count == 1)
                more = false;
        }
    }
    for (uint32_t i = 0; more && i < count; i++) {
        FunctionEntry *e = items[i];
        FunctionRecord *r = e->record;
        uint32_t s = r->status;
        bool candidate = false;
        // In the plain case only defined functions without a number become roots, which leaves out
        // those already expanded in a tree. FOPT_ALL also admits numbered ones; without FOPT_NOREL
        // they come out as a single line with a back reference.
        if ((a & FOPT_ALL) && s != FUNC_MACRO_ALIAS && s != FUNC_PROTOTYPE &&
            s != (FUNC_PROTOTYPE | FUNC_POINTER_RESULT))
            candidate = true;
        else if ((a & FOPT_PROTO_ONLY) && s != FUNC_MACRO_ALIAS)
            candidate = true;
        else if (r->xref_number == 0 && (s & FUNC_DEFINED))
            candidate = true;
        else if ((a & FOPT_REVERSE) && r->calls_to_count != 0)
            candidate = true;
        else if ((b & FOPT_NOUNDEF) && (s & FUNC_DEFINED))
            candidate = true;
        if (!candidate)
            continue;
        if (search && !in_search_list(e) && !search_plus)
            continue;
        if (ignored(e))
            continue;
        // With FOPT_DUMP the files' trees are the whole output unless a search with "+" asks for
        // the rest.
        if ((b & FOPT_DUMP) && !(search && search_plus))
            continue;
        if (ftree_is_placeholder(e))
            continue;
        ftree_write_call_tree(e);
    }
    // No tree at all: the page head and topic still open.
    if (!ftree_tree_heading_written)
        ftree_open_tree_pages();
}
