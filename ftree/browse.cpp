// Browse item adapter of the function tree.
#include "ftree/browse.h"

#include <strings.h>

#include <cstddef>
#include <cstring>

#include "core/files.h"
#include "core/messages.h"
#include "core/poll.h"
#include "ftree/engine.h"
#include "ftree/model.h"
#include "ftree/reports.h"
#include "core/bridge.h"

namespace {

// The item array of the running browse session (null outside one).
FunctionEntry **session_items = nullptr;
// Valid only together with session_items: the guard in ftree_browse sets and clears both, so loops
// over the session test the pointer as well as this count.
uint32_t session_count = 0;

// Takes null, so callers can pass a list node's function or a view's handle unchecked and test
// only the record.
const FunctionRecord *record_of(const FunctionEntry *entry)
{
    return entry ? entry->record : nullptr;
}

// A missing record counts as not defined. Other status bits may be set beside FUNC_DEFINED without
// changing the answer.
bool is_defined(const FunctionRecord *record)
{
    return record && (record->status & FUNC_DEFINED);
}

// The entries no view lists: the placeholder of an unreadable name and the
// functions of the pseudo file ("-D" links, "-LIB" lists).
bool never_listed(const FunctionEntry *entry)
{
    // The order of the tests matters: the name must be known to be non-null before strcmp, and the
    // record before its file is read.
    return !entry || !entry->name || !entry->record || std::strcmp(entry->name, FTREE_NONAME) == 0 ||
           browse_in_pseudo_file(entry->record->file);
}

// Both parts are required before the file is shown as a text; a record with only one of them is
// treated as having no place.
bool has_file_texts(const FileRecord *file)
{
    return file && file->dir && file->name;
}

// Reads the entry's record and name without null checks, so callers must first rule the entry out
// with never_listed. A view code without a case of its own, such as the bare name views, lets the
// entry through.
bool passes_view(const FunctionEntry *entry, BrowseViewCode view)
{
    const FunctionRecord *r = entry->record;
    const bool defined = (r->status & FUNC_DEFINED) != 0;
    const bool called = r->callers != nullptr;
    switch (view) {
    case BROWSE_VIEW_DEFINED_FUNCTIONS:
        return defined;
    case BROWSE_VIEW_TOPMOST_FUNCTIONS:
    case BROWSE_VIEW_TOPMOST_FUNCTIONS2:
    case BROWSE_VIEW_UNUSED_DEFINED:
        return defined && !called;
    case BROWSE_VIEW_USED_FUNCTIONS:
        return called;
    case BROWSE_VIEW_UNUSED_FUNCTIONS:
        return !called;
    case BROWSE_VIEW_UNDEFINED_FUNCTIONS:
        return !defined;
    case BROWSE_VIEW_MAX_NESTED_FUNCTIONS:
        // Selects the functions at the deepest level: with ftree_max_level 7, one at level 7 is
        // listed and one at level 6 is not.
        return r->nesting_level >= ftree_max_level;
    case BROWSE_VIEW_UNDEFINED_USED:
        return !defined && called;
    case BROWSE_VIEW_PROTOTYPE_ONLY:
        // An equality test, not a bit test: a prototype whose status carries any further flag,
        // FUNC_DEFINED included, is left out.
        return r->status == FUNC_PROTOTYPE;
    case BROWSE_VIEW_MULTIPLE_DEFINED:
        // Further places are recorded when a name that is already defined turns up again, so a
        // non-null list means more than one definition.
        return entry->places != nullptr;
    case BROWSE_VIEW_CONSTRUCTORS:
        return ftree_is_constructor_name(entry->name);
    case BROWSE_VIEW_OPERATORS:
        // The blank belongs to the pattern, so an ordinary name like "operators_init" does not
        // match.
        return std::strstr(entry->name, "operator ") != nullptr;
    default:
        return true;
    }
}

// Wipes target, which also carries the position of a running file walk; a caller that continues
// from it must copy it first. The node is deliberately not touched here and stays usable as a
// cursor.
void clear_out(std::string &text, uint32_t &icon, void *&target)
{
    text.clear();
    icon = BROWSE_ICON_NONE;
    target = nullptr;
}

// Call nodes and caller nodes begin alike (next, function): a walk that
// goes on from a node of either list reads those two fields only.
struct RelationNodeView {
    // Untyped because the next node is a CallNode or a CallerNode, depending on the list the walk
    // began in.
    void *next;
    FunctionEntry *function;
};
static_assert(offsetof(CallNode, next) == offsetof(CallerNode, next) &&
                  offsetof(CallNode, callee) == offsetof(CallerNode, caller),
              "call and caller lists share their first fields");

// The node must not be null. Copying the bytes at CallNode's offsets reads either node type
// without accessing a CallerNode through a CallNode pointer; the assertion above keeps those
// offsets valid for both.
RelationNodeView read_relation_node(const void *node)
{
    RelationNodeView view;
    std::memcpy(&view.next, static_cast<const char *>(node) + offsetof(CallNode, next), sizeof view.next);
    std::memcpy(&view.function, static_cast<const char *>(node) + offsetof(CallNode, callee),
                sizeof view.function);
    return view;
}

// Fills the outputs for one node of a call or caller list; the caller has already cleared text,
// icon and target. A null n stores a null node, which marks the end of the list. A node without a
// function gives an empty text and a null target, but its node is still set, so the walk can go
// on.
void deliver_relation(void *n, std::string &text, uint32_t &icon, void *&node, void *&target)
{
    node = n;
    if (!n)
        return;
    FunctionEntry *function = read_relation_node(n).function;
    browse_format_item(browse_handle(function), nullptr, text, icon);
    target = function;
}

// True when a node before `node` in the list from `head` calls a function
// of the same name.
bool callee_named_before(const CallNode *head, const CallNode *node)
{
    // Both names may be null here, so strcmp runs only when both exist.
    const char *name = node->callee ? node->callee->name : nullptr;
    for (const CallNode *n = head; n && n != node; n = n->next) {
        const char *earlier = n->callee ? n->callee->name : nullptr;
        // Equal pointers catch the same entry, and the name test catches separate entries that
        // share a name. Each call scans from the head, so a full walk costs quadratic time in the
        // number of calls.
        if (n->callee == node->callee || (name && earlier && std::strcmp(name, earlier) == 0))
            return true;
    }
    return false;
}

// A null file matches a record that has no file. Callers for which null means "no file given" must
// test that themselves.
bool record_in(const FunctionRecord *record, const FileRecord *file)
{
    return record && record->file == file;
}

// The search behind the files related through calls. using_files: a
// function of the candidate file calls a function defined in `given`;
// otherwise a function defined in the candidate file has a caller in
// `given`. Starts at the file `from`, at item `item_index`, behind the node
// `after` (null: at the start of that item's list). With use_marks the file
// found is marked and marked files are passed over.
struct RelationHit {
    FileRecord *file = nullptr;
    uint32_t index = 0;
    void *node = nullptr;
};

// Three nested walks: files, then the items lying in that file, then the call or caller nodes of
// that item. The first match ends all three, and its file, item index and node are returned as the
// place to resume from. An empty hit means there is no further file.
RelationHit search_related_files(FileRecord *given, FunctionEntry **items, uint32_t count,
                                 FileRecord *from, uint32_t item_index, void *after,
                                 bool using_files, bool use_marks)
{
    RelationHit hit;
    if (!given || !items)
        return hit;
    // The resume position holds for the first file only. The step resets it, also after a
    // continue, so later files are searched from item 0 and from the head of each list.
    for (FileRecord *f = from; f; f = f->next, item_index = 0, after = nullptr) {
        // A file is never related to itself. In a marked walk the file found last is already
        // marked, so resuming at it moves straight on to the next file; this is what delivers a
        // file once even when many of its functions match.
        if (f == given || (use_marks && f->mark))
            continue;
        poll_gui_events();
        // The break in the node loops leaves only those loops, so the test of hit.file ends this
        // one. The hit holds its own copy of i, which the final increment does not change.
        for (uint32_t i = item_index; i < count && !hit.file; ++i, after = nullptr) {
            const FunctionRecord *r = record_of(items[i]);
            if (!record_in(r, f))
                continue;
            if (using_files) {
                // The type of `after` follows from using_files, so a walk must be continued in the
                // direction in which it was started.
                CallNode *n = after ? static_cast<CallNode *>(after)->next : r->calls;
                for (; n; n = n->next) {
                    const FunctionRecord *callee = record_of(n->callee);
                    // The callee has to be defined in the given file; a prototype recorded there
                    // is not enough. The calling function needs only to belong to the candidate
                    // file.
                    if (is_defined(callee) && record_in(callee, given)) {
                        hit = {f, i, n};
                        break;
                    }
                }
            } else if (is_defined(r)) {
                // Here the candidate's function must be defined, while the caller is accepted as
                // soon as its record lies in the given file.
                CallerNode *c = after ? static_cast<CallerNode *>(after)->next : r->callers;
                for (; c; c = c->next)
                    if (record_in(record_of(c->caller), given)) {
                        hit = {f, i, c};
                        break;
                    }
            }
        }
        // The mark outlives this call. Marks left from an earlier walk hide those files until they
        // are reset.
        if (hit.file) {
            if (use_marks)
                f->mark = 1;
            return hit;
        }
    }
    return hit;
}

// A miss returns 0 with a file icon and a null node. It leaves text and target alone, so both
// callers clear them beforehand.
int deliver_related(const RelationHit &hit, uint32_t &index, std::string &text, uint32_t &icon,
                    void *&node, void *&target)
{
    if (!hit.file) {
        icon = BROWSE_ICON_FILE;
        node = nullptr;
        return 0;
    }
    text = browse_file_text(hit.file);
    icon = browse_file_icon(hit.file);
    node = hit.node;
    target = hit.file;
    index = hit.index;
    return 1;
}

// Starts at the head of the file table. It does not reset the marks itself, so files already
// marked are missing from the walk.
int first_related_file(FileRecord *file, FunctionEntry **items, uint32_t count, bool using_files,
                       uint32_t &index, std::string &text, uint32_t &icon, void *&node, void *&target)
{
    clear_out(text, icon, target);
    node = nullptr;
    index = 0;
    return deliver_related(search_related_files(file, items, count, file_table, 0, nullptr, using_files, true),
                           index, text, icon, node, target);
}

// Goes on behind the node, the item and the file the last hit was found at.
int next_related_file(FileRecord *file, FunctionEntry **items, uint32_t count, bool using_files,
                      uint32_t &index, std::string &text, uint32_t &icon, void *&node, void *&target)
{
    // The file and the node are taken before clear_out sets target to null. Index, node and target
    // must come back as the previous call left them.
    FileRecord *from = static_cast<FileRecord *>(target);
    void *after = node;
    clear_out(text, icon, target);
    // A null target means the previous step found nothing, so asking again simply reports the end
    // once more.
    if (!from) {
        icon = BROWSE_ICON_FILE;
        node = nullptr;
        return 0;
    }
    return deliver_related(search_related_files(file, items, count, from, index, after, using_files, true),
                           index, text, icon, node, target);
}

// Delivers the first defined function of the file at or after position start. If there is none,
// item is null and text and icon keep what the caller put there.
void deliver_item_in_file(FileRecord *file, uint32_t start, std::string &text, uint32_t &icon,
                          BrowseItem *&item)
{
    item = nullptr;
    for (uint32_t i = start; session_items && i < session_count; ++i) {
        poll_gui_events();
        FunctionEntry *e = session_items[i];
        // never_listed has to come first, because the two other tests read the record without
        // checking it.
        if (never_listed(e) || !passes_view(e, BROWSE_VIEW_DEFINED_FUNCTIONS) || e->record->file != file)
            continue;
        browse_format_item(browse_handle(e), nullptr, text, icon);
        item = browse_handle(e);
        return;
    }
}

// This and the next three helpers replace a missing text by an empty one, as strcasecmp must not
// get null. Entries without the text therefore sort first. The entry, and for the others its
// record, must exist.
const char *name_of(const FunctionEntry *e)
{
    return e->name ? e->name : "";
}
const char *file_name_of(const FunctionEntry *e)
{
    const FileRecord *f = e->record->file;
    return f && f->name ? f->name : "";
}
const char *file_dir_of(const FunctionEntry *e)
{
    const FileRecord *f = e->record->file;
    return f && f->dir ? f->dir : "";
}
const char *return_type_of(const FunctionEntry *e)
{
    return e->record->return_type ? e->record->return_type : "";
}

// The letters are turned into a string of its own while the local buffer still exists.
std::string status_cell(const FunctionRecord *record)
{
    char letters[8];
    return ftree_status_letters(record->status, letters);
}

// Letter case is ignored, so "Main" and "main" tie and the next sort key decides between them.
int compare_texts(const char *a, const char *b)
{
    return strcasecmp(a, b);
}

// Compares instead of subtracting, since an unsigned difference wraps: 1 - 2 would give 4294967295
// and not a negative number.
int compare_numbers(uint32_t a, uint32_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

// ---------------------------------------------------------------- session

void ftree_browse(FunctionEntry **items, uint32_t count)
{
    // A scope guard: the destructor ends the session on any way out of the function, an exception
    // included. The array is borrowed, not copied, and must stay alive while the view runs.
    struct Session {
        Session(FunctionEntry **items, uint32_t count)
        {
            session_items = items;
            session_count = count;
        }
        ~Session()
        {
            session_items = nullptr;
            session_count = 0;
        }
    } session(items, count);
    // The views keep the handles opaque and give each back to this adapter.
    BrowseItem **handles = reinterpret_cast<BrowseItem **>(items);
    if (browse_list_requested)
        GuiBrowseList(handles, count);
    else
        GuiBrowseTree(handles, count);
}

// ---------------------------------------------------------------- items

void browse_sort_items(BrowseItem **items, uint32_t count)
{
    // Sorts the array in place. If it is the session's array, the order seen by the item walks
    // changes too, and an index kept from before no longer names the same item.
    if (items)
        ftree_sort_items(reinterpret_cast<FunctionEntry **>(items), count, ftree_compare_name);
}

// The caller starts with index 0 and passes it back unchanged. If items 0 and 1 are filtered out
// and item 2 is delivered, index becomes 3, and the next call goes on there.
int browse_next_item(BrowseItem **items, uint32_t count, uint32_t &index, std::string &text,
                     uint32_t &icon, BrowseItem *&item, BrowseViewCode view)
{
    text.clear();
    icon = BROWSE_ICON_NONE;
    item = nullptr;
    for (; items && index < count; ++index) {
        poll_gui_events();
        FunctionEntry *e = items[index];
        if (never_listed(e) || !passes_view(e, view))
            continue;
        browse_format_item(browse_handle(e), nullptr, text, icon);
        // Only the text is replaced in these views; the icon still comes from the formatting.
        if (view == BROWSE_VIEW_BARE_NAMES || view == BROWSE_VIEW_BARE_NAMES2)
            text = e->name;
        item = browse_handle(e);
        // The return skips the loop's own increment; without this step the same item would be
        // delivered again.
        ++index;
        return 1;
    }
    // Also reached with a null array, so index equals count after the end in either case and
    // further calls return 0 at once.
    index = count;
    return 0;
}

// Builds return type, name and parentheses: "int" and "main" give "int main()", "char *" and "dup"
// give "char *dup()". A missing record, return type or name leaves the text empty and the icon at
// none, while an empty return type is allowed.
void browse_format_item(BrowseItem *item, const char *, std::string &text, uint32_t &icon)
{
    text.clear();
    icon = BROWSE_ICON_NONE;
    const FunctionRecord *r = record_of(item);
    if (!r || !r->return_type || !item->name)
        return;
    text = r->return_type;
    if (!text.empty() && text.back() != '*')
        text += ' ';
    text += item->name;
    // For a pointer result the return type text holds the opening parenthesis, and the extra ")"
    // closes it: "int (*" and "pick" give "int (*pick)()".
    text += (r->status & FUNC_POINTER_RESULT) ? ")()" : "()";
    icon = BROWSE_ICON_FUNCTION;
}

// Undoes browse_format_item down to the bare name where it can. "int (*pick)()" is cut to "int
// (*pick", then to "*pick", then to "pick".
void browse_cut_display_text(std::string &text)
{
    // The parentheses of "operator()" belong to the name.
    size_t from = 0;
    // Searching from behind these parentheses keeps them. For "bool Less::operator()()" the cut
    // falls on the second pair, and "Less::operator()" remains at the end.
    size_t op = text.find("operator()");
    if (op != std::string::npos)
        from = op + std::strlen("operator()");
    size_t at = text.find(")()", from);
    if (at != std::string::npos) {
        text.erase(at);
        size_t open = text.rfind('(');
        // An opening parenthesis before `from` belongs to "operator()" and must not be used as a
        // cut.
        if (open != std::string::npos && open >= from)
            text.erase(0, open + 1);
    } else if ((at = text.find('(', from)) != std::string::npos) {
        text.erase(at);
    }
    // Such names can contain blanks and stars themselves. Cutting "void Map<int, long>::clear" at
    // the last blank would leave "long>::clear", so the text is kept whole, return type included.
    if (text.find(">::") == std::string::npos && text.find("operator ") == std::string::npos) {
        size_t blank = text.rfind(' ');
        if (blank != std::string::npos)
            text.erase(0, blank + 1);
        // A star may still stand directly before the name: "char *dup" has become "*dup" after the
        // cut at the blank.
        size_t star = text.rfind('*');
        if (star != std::string::npos)
            text.erase(0, star + 1);
    }
    // Matters only for the texts kept whole above. After a cut at the last blank no blank is left,
    // so neither prefix, which both contain one, could match.
    if (text.compare(0, std::strlen("static [?] "), "static [?] ") == 0)
        text.erase(0, std::strlen("static [?] "));
    if (text.compare(0, std::strlen("[?] "), "[?] ") == 0)
        text.erase(0, std::strlen("[?] "));
}

// Both texts are filled or both stay empty, so an empty place means there is no definition to
// open.
void browse_get_definition_place(BrowseItem *item, std::string &place, std::string &line)
{
    place.clear();
    line.clear();
    if (never_listed(item) || !has_file_texts(item->record->file))
        return;
    place = browse_file_text(item->record->file);
    line = str_format("%u", item->record->line);
}

// ---------------------------------------------------------------- predicates

int browse_has_used_items(BrowseItem *item)
{
    const FunctionRecord *r = record_of(item);
    return r && r->calls ? 1 : 0;
}
int browse_has_using_items(BrowseItem *item)
{
    const FunctionRecord *r = record_of(item);
    return r && r->callers ? 1 : 0;
}
// Relations of the structure tree that functions do not have.
int browse_is_enum(BrowseItem *)
{
    return 0;
}
int browse_has_derived_classes(BrowseItem *)
{
    return 0;
}
int browse_has_base_classes(BrowseItem *)
{
    return 0;
}
int browse_has_base_interfaces(BrowseItem *)
{
    return 0;
}
int browse_has_derived_interfaces(BrowseItem *)
{
    return 0;
}
int browse_has_functions(BrowseItem *)
{
    return 0;
}

// ---------------------------------------------------------------- relations

void browse_first_used_item(BrowseItem *item, std::string &text, uint32_t &icon, void *&node,
                            void *&target)
{
    // The first node needs no check for repeats, since nothing stands before it.
    clear_out(text, icon, target);
    node = nullptr;
    if (const FunctionRecord *r = record_of(item))
        deliver_relation(r->calls, text, icon, node, target);
}

// Passes over functions already delivered: calls to a, b, a, c are shown as a, b, c. The node must
// come from the call list of this same item, because the check for repeats starts at that list's
// head.
void browse_next_used_item(BrowseItem *item, std::string &text, uint32_t &icon, void *&node,
                           void *&target)
{
    clear_out(text, icon, target);
    poll_gui_events();
    const FunctionRecord *r = record_of(item);
    if (!node || !r)
        return;
    for (CallNode *n = static_cast<CallNode *>(node)->next; n; n = n->next)
        if (!callee_named_before(r->calls, n)) {
            deliver_relation(n, text, icon, node, target);
            return;
        }
}

void browse_first_using_item(BrowseItem *item, std::string &text, uint32_t &icon, void *&node,
                             void *&target)
{
    clear_out(text, icon, target);
    node = nullptr;
    if (const FunctionRecord *r = record_of(item))
        deliver_relation(r->callers, text, icon, node, target);
}

// Needs no item, as the node alone leads to the next one. Nothing is filtered, so a caller with
// several nodes in the list appears once for each.
void browse_next_using_item(std::string &text, uint32_t &icon, void *&node, void *&target)
{
    clear_out(text, icon, target);
    poll_gui_events();
    if (node)
        deliver_relation(read_relation_node(node).next, text, icon, node, target);
}

// The members of a function are its calls, every one, repeats included.
void browse_first_member(BrowseItem *item, std::string &text, uint32_t &icon, void *&node, void *&target)
{
    browse_first_used_item(item, text, icon, node, target);
}

void browse_next_member(std::string &text, uint32_t &icon, void *&node, void *&target)
{
    // The walk for callers also serves call nodes because it reads only the shared first fields.
    // browse_next_used_item would not do here, as it drops repeats.
    browse_next_using_item(text, icon, node, target);
}

void browse_first_derived_class(BrowseItem *item, std::string &text, uint32_t &icon, void *&node,
                                void *&target)
{
    browse_first_nothing(item, text, icon, node, target);
}

void browse_next_derived_class(std::string &text, uint32_t &icon, void *&node, void *&target)
{
    browse_next_nothing_reset(text, icon, node, target);
}

void browse_first_base_class(BrowseItem *item, std::string &text, uint32_t &icon, void *&node,
                             void *&target)
{
    browse_first_nothing(item, text, icon, node, target);
}

void browse_next_base_class(std::string &text, uint32_t &icon, void *&node, void *&target)
{
    browse_next_nothing_reset(text, icon, node, target);
}

// ---------------------------------------------------------------- related files

int browse_first_file_using_file(FileRecord *file, BrowseItem **items, uint32_t count,
                                 uint32_t &index, std::string &text, uint32_t &icon, void *&node,
                                 void *&target)
{
    return first_related_file(file, reinterpret_cast<FunctionEntry **>(items), count, true, index, text, icon, node, target);
}

int browse_next_file_using_file(FileRecord *file, BrowseItem **items, uint32_t count,
                                uint32_t &index, std::string &text, uint32_t &icon, void *&node,
                                void *&target)
{
    return next_related_file(file, reinterpret_cast<FunctionEntry **>(items), count, true, index, text, icon, node, target);
}

int browse_has_file_using_file(FileRecord *file, BrowseItem **items, uint32_t count)
{
    // Runs without marks, so the question neither depends on a walk in progress nor disturbs it.
    return search_related_files(file, reinterpret_cast<FunctionEntry **>(items), count, file_table, 0, nullptr, true, false).file ? 1 : 0;
}

int browse_first_file_used_by_file(FileRecord *file, BrowseItem **items, uint32_t count,
                                   uint32_t &index, std::string &text, uint32_t &icon, void *&node,
                                   void *&target)
{
    return first_related_file(file, reinterpret_cast<FunctionEntry **>(items), count, false, index, text, icon, node, target);
}

int browse_next_file_used_by_file(FileRecord *file, BrowseItem **items, uint32_t count,
                                  uint32_t &index, std::string &text, uint32_t &icon, void *&node,
                                  void *&target)
{
    return next_related_file(file, reinterpret_cast<FunctionEntry **>(items), count, false, index, text, icon, node, target);
}

int browse_has_file_used_by_file(FileRecord *file, BrowseItem **items, uint32_t count)
{
    return search_related_files(file, reinterpret_cast<FunctionEntry **>(items), count, file_table, 0, nullptr, false, false).file ? 1 : 0;
}

// ---------------------------------------------------------------- items and files

int browse_get_item_file(BrowseItem *item, std::string &text, uint32_t &icon, FileRecord *&file)
{
    text.clear();
    // The file icon is set even when 0 is returned; the other outputs are then empty and null.
    icon = BROWSE_ICON_FILE;
    file = nullptr;
    const FunctionRecord *r = record_of(item);
    if (!r || !has_file_texts(r->file))
        return 0;
    file = r->file;
    text = browse_file_text(file);
    icon = browse_file_icon(file);
    return 1;
}

int browse_item_in_file(FileRecord *file, BrowseItem *item, std::string &text, uint32_t &icon)
{
    text.clear();
    icon = BROWSE_ICON_NONE;
    const FunctionRecord *r = record_of(item);
    // The null test is needed because record_in would match a null file with a function that has
    // none.
    if (!file || !record_in(r, file))
        return 0;
    browse_format_item(item, nullptr, text, icon);
    return 1;
}

void browse_first_item_in_file(FileRecord *file, std::string &text, uint32_t &icon, BrowseItem *&item)
{
    text.clear();
    icon = BROWSE_ICON_NONE;
    deliver_item_in_file(file, 0, text, icon, item);
}

void browse_next_item_in_file(FileRecord *file, std::string &text, uint32_t &icon, BrowseItem *&item)
{
    text.clear();
    icon = BROWSE_ICON_NONE;
    // An item that is null or not in the session leaves start at the end, so nothing is delivered
    // rather than the walk beginning again.
    uint32_t start = session_count;
    for (uint32_t i = 0; item && session_items && i < session_count; ++i)
        if (session_items[i] == item) {
            start = i + 1;
            break;
        }
    deliver_item_in_file(file, start, text, icon, item);
}

int browse_file_defines_items(const char *path)
{
    FileRecord *file = file_find_or_add(path ? path : "");
    for (uint32_t i = 0; session_items && i < session_count; ++i) {
        const FunctionRecord *r = record_of(session_items[i]);
        // Files are compared by record pointer, not by path, so the lookup must yield the very
        // record the functions refer to.
        if (is_defined(r) && r->file == file)
            return 1;
    }
    return 0;
}

int browse_item_in_directory(DirectoryStats *directory, BrowseItem *item, std::string &text,
                             uint32_t &icon)
{
    text.clear();
    icon = BROWSE_ICON_NONE;
    if (!browse_item_lies_in_directory(item, directory))
        return 0;
    browse_format_item(item, nullptr, text, icon);
    return 1;
}

int browse_item_lies_in_directory(BrowseItem *item, DirectoryStats *directory)
{
    const FunctionRecord *r = record_of(item);
    // Asks only where the record lies, not whether the function is defined there.
    return r && r->file && directory && browse_same_directory(r->file->dir, directory->path) ? 1 : 0;
}

// ---------------------------------------------------------------- rows

void browse_get_item_row(BrowseItem *item, std::string cells[10])
{
    // Clearing first means an item without a record gives ten empty cells, and the last cell,
    // which is not filled below, is empty for all items.
    for (int i = 0; i < 10; ++i)
        cells[i].clear();
    const FunctionRecord *r = record_of(item);
    if (!r)
        return;
    cells[0] = r->return_type ? r->return_type : "";
    cells[1] = status_cell(r);
    if (r->file && r->file->dir)
        cells[2] = r->file->dir;
    if (r->file && r->file->name)
        cells[3] = r->file->name;
    // Numbers are printed even when they are 0, so an empty cell here means a missing record and
    // not a zero.
    cells[4] = str_format("%u", r->line);
    cells[5] = str_format("%u", r->lines);
    cells[6] = str_format("%u", r->control_statements);
    cells[7] = str_format("%u", r->calls_made);
    cells[8] = str_format("%u", r->calls_to_count);
}

void browse_get_class_metrics_row(BrowseItem *, std::string cells[26])
{
    for (int i = 0; i < 26; ++i)
        cells[i].clear();
}

// ---------------------------------------------------------------- marks

void browse_set_mark(void *handle, int is_file)
{
    // The handle is untyped, so is_file must match what it points to; a wrong flag would write
    // into the wrong structure.
    if (!handle)
        return;
    // This is the same field the related file walks use: a file marked here is passed over by
    // them, and the files they find read as marked.
    if (is_file)
        static_cast<FileRecord *>(handle)->mark = 1;
    else if (FunctionEntry *e = static_cast<FunctionEntry *>(handle); e->record)
        e->record->visited = 1;
}

uint32_t browse_get_mark(void *handle, int is_file)
{
    if (!handle)
        return 0;
    if (is_file)
        return static_cast<FileRecord *>(handle)->mark;
    const FunctionRecord *r = static_cast<FunctionEntry *>(handle)->record;
    return r ? r->visited : 0;
}

// Belongs before a new walk over related files, which would otherwise skip what the last one
// marked.
void browse_reset_marks(int is_file)
{
    if (is_file)
        file_clear_marks();
    else
        ftree_clear_visited();
}

// Column numbers are not the cell indices of browse_get_item_row: the return type is cell 0 but
// column 2, the line is cell 4 but column 5. The order is ascending.
int browse_compare_items(BrowseItem *a, BrowseItem *b, int column)
{
    // Items without a record compare equal to everything; past this test the cases may read both
    // records directly.
    if (!record_of(a) || !record_of(b))
        return 0;
    int r = 0;
    switch (column) {
    case 0:
        // The pattern of all cases: r keeps the first difference, and a further key is compared
        // only while r is 0.
        if (!(r = compare_texts(name_of(a), name_of(b))))
            r = compare_texts(file_name_of(a), file_name_of(b));
        return r;
    case 2:
        if (!(r = compare_texts(return_type_of(a), return_type_of(b))) &&
            !(r = compare_texts(name_of(a), name_of(b))))
            r = compare_texts(file_name_of(a), file_name_of(b));
        return r;
    case 3:
        // The temporary strings live until the whole condition is evaluated, so the pointers from
        // c_str() stay valid during the comparison.
        if (!(r = compare_texts(status_cell(a->record).c_str(), status_cell(b->record).c_str())) &&
            !(r = compare_texts(name_of(a), name_of(b))))
            r = compare_texts(file_name_of(a), file_name_of(b));
        return r;
    case 4:
        if (!(r = compare_texts(file_name_of(a), file_name_of(b))) &&
            !(r = compare_texts(file_dir_of(a), file_dir_of(b))))
            r = compare_texts(name_of(a), name_of(b));
        return r;
    case 5:
        if (!(r = compare_numbers(a->record->line, b->record->line)) &&
            !(r = compare_texts(file_name_of(a), file_name_of(b))))
            r = compare_texts(file_dir_of(a), file_dir_of(b));
        return r;
    case 6:
        if (!(r = compare_texts(file_dir_of(a), file_dir_of(b))))
            r = compare_texts(file_name_of(a), file_name_of(b));
        return r;
    case 7:
        if (!(r = compare_numbers(a->record->lines, b->record->lines)) &&
            !(r = compare_texts(file_name_of(a), file_name_of(b))))
            r = compare_texts(file_dir_of(a), file_dir_of(b));
        return r;
    case 8:
        if (!(r = compare_numbers(a->record->control_statements, b->record->control_statements)) &&
            !(r = compare_texts(file_name_of(a), file_name_of(b))))
            r = compare_texts(file_dir_of(a), file_dir_of(b));
        return r;
    case 9:
        if (!(r = compare_numbers(a->record->calls_made, b->record->calls_made)))
            r = compare_texts(name_of(a), name_of(b));
        return r;
    case 10:
        if (!(r = compare_numbers(a->record->calls_to_count, b->record->calls_to_count)))
            r = compare_texts(name_of(a), name_of(b));
        return r;
    // Column 1 and any unknown column leave the items tied.
    default:
        return 0;
    }
}

BrowseItem *browse_find_definition_at(const char *line_text, size_t column, std::string &place, uint32_t &line)
{
    return browse_handle(engine_find_definition_at(line_text, static_cast<size_t>(column), place, line));
}
