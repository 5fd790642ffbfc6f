// Browse item adapter of the structure tree.
#include "stree/browse.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "core/files.h"
#include "core/messages.h"
#include "core/poll.h"
#include "stree/model.h"
#include "stree/reports.h"

namespace {

// Lengths of the prefixes "class ", "struct " and "interface ".
const size_t class_prefix_length = std::strlen("class ");
const size_t struct_prefix_length = std::strlen("struct ");
const size_t interface_prefix_length = std::strlen("interface ");

// The setting is read anew by each call; a null user_defined_dir falls back to FILE_PSEUDO_DIR.
const char *pseudo_dir_text()
{
    return user_defined_dir ? user_defined_dir : FILE_PSEUDO_DIR;
}

// The blank belongs to the prefix and case counts: "class A" passes, "classic" and "Class A" do
// not.
bool has_type_prefix(const char *name)
{
    return std::strncmp(name, "class ", class_prefix_length) == 0 ||
           std::strncmp(name, "struct ", struct_prefix_length) == 0 ||
           std::strncmp(name, "interface ", interface_prefix_length) == 0;
}

// The four C++ marks may stand anywhere in the name, but "[enum]" has to be the whole name.
bool is_pseudo_member_name(const char *name)
{
    return std::strstr(name, "[C++ constructor]") || std::strstr(name, "[C++ destructor]") ||
           std::strstr(name, "[C++ operator]") || std::strstr(name, "[C++ friend]") ||
           std::strcmp(name, "[enum]") == 0;
}

bool is_placeholder(const char *name)
{
    return std::strcmp(name, placeholder_name ? placeholder_name : "<possible error?>") == 0;
}

// The directory must match exactly, case included. A missing file or directory counts as not
// pseudo.
bool in_pseudo_file(const FileRecord *file)
{
    return file && file->dir && std::strcmp(file->dir, pseudo_dir_text()) == 0;
}

bool fails_name_tests(const char *name)
{
    return stree_is_qualifier_name(name) || stree_is_pointer_or_pseudo_name(name);
}

// The items no view ever shows.
bool common_skip(const TypeEntry *entry)
{
    // These null tests come first because the tests below, and passes_view after them, read name
    // and definition unchecked.
    if (!entry || !entry->name || !entry->definition)
        return true;
    const char *name = entry->name;
    return is_placeholder(name) || fails_name_tests(name) || is_pseudo_member_name(name) ||
           in_pseudo_file(entry->file) || (entry->definition->kind & TYPE_UNRESOLVED);
}

// Keeps the items an inheritance tree can start at: one of the kinds given, no bases, not linked,
// and a name with a type prefix. needs_derived lists the kinds that must also have a derived
// class.
bool inheritance_root(const TypeEntry *entry, uint32_t kinds, uint32_t needs_derived)
{
    const TypeDefinition *def = entry->definition;
    if (!(def->kind & kinds) || def->bases)
        return false;
    // A struct with neither bases nor derived classes would be a tree of one node, so it is
    // dropped when needs_derived holds TYPE_STRUCT. A class or interface in the same position
    // stays.
    if ((def->kind & needs_derived) && !(def->kind & (TYPE_CLASS | TYPE_INTERFACE)) && !def->derived)
        return false;
    if (entry->status & STATUS_LINKED)
        return false;
    return !fails_name_tests(entry->name) && has_type_prefix(entry->name);
}

// Needs an entry that common_skip has let through, since the definition is read without a test. A
// mask result counts as true when at least one of its bits is set, and a view code without a case
// accepts the entry.
bool passes_view(const TypeEntry *entry, BrowseViewCode view)
{
    const TypeDefinition *def = entry->definition;
    const uint32_t kind = def->kind;
    const uint32_t compound = TYPE_STRUCT | TYPE_UNION | TYPE_CLASS | TYPE_INTERFACE;
    switch (view) {
    case 2:
        return kind & (TYPE_TYPEDEF | TYPE_HAS_BODY);
    case 3:
    case 12:
        // Three conditions together: a typedef or a body, a compound kind, and no users. A struct
        // used by another item is left out here, as it can be reached below its user.
        return (kind & (TYPE_TYPEDEF | TYPE_HAS_BODY)) && (kind & compound) && !def->users;
    case 4:
        return kind & TYPE_CLASS;
    case 5:
        return inheritance_root(entry, compound, TYPE_STRUCT | TYPE_UNION);
    case 6:
        return kind & TYPE_STRUCT;
    case 7:
        return kind & TYPE_UNION;
    case 8:
        return kind & TYPE_ENUM;
    case 16:
        return def->users != nullptr;
    case 17:
        return def->users == nullptr;
    case 18:
        return (kind & TYPE_TYPEDEF) && !(kind & TYPE_HAS_BODY);
    case 19:
        // The limit is the global maximum, so only the deepest items pass: with max_nesting_level
        // at 5, level 5 is shown and level 4 is not. The maximum has to be up to date before the
        // view is filled.
        return def->nesting_level >= max_nesting_level;
    case 26:
        return entry->places != nullptr;
    case 28:
        // Deepest hierarchies only, and of those only the roots. Unions are not among the kinds
        // here, and a struct needs a derived class.
        return def->inheritance_depth >= max_inheritance_depth &&
               inheritance_root(entry, TYPE_STRUCT | TYPE_CLASS | TYPE_INTERFACE, TYPE_STRUCT);
    default:
        return true;
    }
}

// The first matching bit decides, so the order of the tests matters when a kind carries several
// bits: class wins over struct. A null definition is allowed and gives no icon.
uint32_t kind_icon(const TypeDefinition *def)
{
    if (!def)
        return BROWSE_ICON_NONE;
    if (def->kind & TYPE_CLASS)
        return BROWSE_ICON_CLASS;
    if (def->kind & TYPE_INTERFACE)
        return BROWSE_ICON_INTERFACE;
    if (def->kind & TYPE_STRUCT)
        return BROWSE_ICON_STRUCT;
    if (def->kind & TYPE_UNION)
        return BROWSE_ICON_UNION;
    if (def->kind & TYPE_ENUM)
        return BROWSE_ICON_ENUM;
    return BROWSE_ICON_NONE;
}

// Leaves the node alone on purpose of the walks: the "next" functions clear their outputs first
// and still need the old node to step from.
void clear_out(std::string &text, uint32_t &icon, void *&target)
{
    text.clear();
    icon = 0;
    target = nullptr;
}

// Delivers the first acceptable node of one list; callers pass null for the other list, whose loop
// then does nothing. The node becomes the caller's cursor and the target its entry. When nothing
// fits, only node is set (to null), so text, icon and target must have been cleared before the
// call.
void deliver_class_node(DerivedClassNode *derived, BaseClassNode *base, std::string &text,
                        uint32_t &icon, void *&node, void *&target)
{
    // Linked entries and names without a type prefix are passed over here, so the caller never
    // sees them. The definition is not tested, because kind_icon accepts null.
    auto wanted = [](TypeEntry *e) {
        return e && e->name && !(e->status & STATUS_LINKED) && !fails_name_tests(e->name) &&
               has_type_prefix(e->name);
    };
    for (; derived; derived = derived->next)
        if (wanted(derived->entry)) {
            text = derived->entry->name;
            icon = kind_icon(derived->entry->definition);
            node = derived;
            target = derived->entry;
            return;
        }
    for (; base; base = base->next)
        if (wanted(base->base)) {
            text = base->base->name;
            icon = kind_icon(base->base->definition);
            node = base;
            target = base->base;
            return;
        }
    node = nullptr;
}

// The text is the type's name, two blanks and the member's name, such as "int  count". A type
// without name or definition leaves the text empty while node is still set, so the end of a walk
// must be read from node, not from text.
void deliver_member(TypeMember *member, std::string &text, uint32_t &icon, void *&node, void *&target)
{
    node = member;
    if (!member)
        return;
    browse_format_item(browse_handle(member->member_type), member->name, text, icon);
    target = member->member_type;
}

// Like deliver_member, but with the type alone: the member's name is left out because the row
// stands for the used item.
void deliver_used(TypeMember *member, std::string &text, uint32_t &icon, void *&node, void *&target)
{
    node = member;
    if (!member)
        return;
    browse_format_item(browse_handle(member->member_type), nullptr, text, icon);
    target = member->member_type;
}

// Here the node is a user record and the target is the item that uses the one being listed.
void deliver_user(TypeUserNode *user, std::string &text, uint32_t &icon, void *&node, void *&target)
{
    node = user;
    if (!user)
        return;
    browse_format_item(browse_handle(user->user), nullptr, text, icon);
    target = user->user;
}

// Compares file records by pointer, and takes the file of the definition, not entry->file, which
// the item-in-file functions test.
bool defined_in(const TypeEntry *entry, const FileRecord *file)
{
    return entry && entry->definition && entry->definition->file == file;
}

// The search behind the files related through their types. using_files:
// a member of an item of F has a type with a body in the given file;
// otherwise an item of F with a body has a user that is an item of the
// given file. Starts at the file `from`, at item `item_index` and behind the
// node `after` (null: at the start of the item's list). mark: mark the file
// found and skip marked files.
struct RelationHit {
    // Null means that nothing was found; the other two fields then have no meaning.
    FileRecord *file = nullptr;
    uint32_t index = 0;
    // A TypeMember when searching for using files, otherwise a TypeUserNode. Together with index
    // it is the place to resume behind.
    void *node = nullptr;
};

// Returns at the first hit. Without one, the whole item array is scanned once for each file that
// is not skipped, so the cost grows with files times items. A resumed search needs the same array
// in the same order, because item_index is a position in it.
RelationHit search_related_files(FileRecord *given, TypeEntry **items, uint32_t count,
                                 FileRecord *from, uint32_t item_index, void *after,
                                 bool using_files, bool use_marks)
{
    RelationHit hit;
    if (!given || !items)
        return hit;
    for (FileRecord *f = from; f; f = f->next) {
        poll_gui_events();
        // The resume place belongs to the file `from` alone, so it is dropped when that file is
        // skipped. In a marking walk this is the usual way on: the file found last is marked, so
        // the next call passes over it and starts the following file at item 0.
        if (f == given || (use_marks && f->mark)) {
            item_index = 0;
            after = nullptr;
            continue;
        }
        for (uint32_t i = item_index; i < count; ++i) {
            TypeEntry *item = items[i];
            if (!defined_in(item, f))
                continue;
            TypeDefinition *def = item->definition;
            if (using_files) {
                // The untyped node is cast by direction, so a walk must keep the same using_files
                // value from its first call to its last.
                TypeMember *m = after ? static_cast<TypeMember *>(after)->next : def->members;
                for (; m; m = m->next) {
                    TypeEntry *t = m->member_type;
                    // A member whose type has no body does not make the file depend on the given
                    // one.
                    if (t && t->definition && (t->definition->kind & TYPE_HAS_BODY) &&
                        t->definition->file == given) {
                        hit = {f, i, m};
                        break;
                    }
                }
            } else if (def->kind & TYPE_HAS_BODY) {
                // The opposite direction: a user defined in the given file means that the given
                // file uses this item, and so uses file f.
                TypeUserNode *u = after ? static_cast<TypeUserNode *>(after)->next : def->users;
                for (; u; u = u->next)
                    if (defined_in(u->user, given)) {
                        hit = {f, i, u};
                        break;
                    }
            }
            // Only the first item visited is resumed in the middle of its list; later items start
            // at the head.
            after = nullptr;
            // The breaks above leave only the member or user list; this one ends the item loop.
            if (hit.file)
                break;
        }
        if (hit.file) {
            // The has-file predicates pass use_marks as false, so they neither set marks nor skip
            // marked files and can be asked in the middle of a walk.
            if (use_marks)
                f->mark = 1;
            return hit;
        }
        item_index = 0;
        after = nullptr;
    }
    return hit;
}

// Turns a hit into the outputs and a 1 or 0 result. On a miss text and target keep what the caller
// cleared them to, index stays unchanged, and the icon is still the file icon.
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

// The first file related to `file` (using_files: files using it, else files
// it uses), marking it so that the walk does not offer it again.
int first_related_file(FileRecord *file, BrowseItem **items, uint32_t count, bool using_files,
                       uint32_t &index, std::string &text, uint32_t &icon, void *&node, void *&target)
{
    clear_out(text, icon, target);
    node = nullptr;
    index = 0;
    // Starts at the head of the file table but clears no marks: files marked by an earlier walk
    // stay skipped until browse_reset_marks is called for files. The item array is read in place
    // as entries, without a copy.
    return deliver_related(search_related_files(file, reinterpret_cast<TypeEntry **>(items), count, file_table, 0, nullptr, using_files, true),
                           index, text, icon, node, target);
}

// The next related file, behind the place the last one was found at.
int next_related_file(FileRecord *file, BrowseItem **items, uint32_t count, bool using_files,
                      uint32_t &index, std::string &text, uint32_t &icon, void *&node, void *&target)
{
    // Both have to be saved before clear_out, which nulls target: the last file found is where the
    // search goes on.
    FileRecord *from = static_cast<FileRecord *>(target);
    void *after = node;
    clear_out(text, icon, target);
    // A null target means the previous call found nothing, so the walk stays ended.
    if (!from) {
        node = nullptr;
        return 0;
    }
    return deliver_related(search_related_files(file, reinterpret_cast<TypeEntry **>(items), count, from, index, after, using_files, true),
                           index, text, icon, node, target);
}

std::string format_u(unsigned long value)
{
    return str_format("%lu", value);
}

// Returns an empty text for a missing file or name, because the results are assigned to
// std::string, which must not be given null.
const char *item_file_name(const TypeEntry *e)
{
    return e->file && e->file->name ? e->file->name : "";
}
const char *item_file_dir(const TypeEntry *e)
{
    return e->file && e->file->dir ? e->file->dir : "";
}
// The file of the definition, which is a separate field from the entry's own file used by
// item_file_name.
const char *definition_file_name(const TypeEntry *e)
{
    const FileRecord *f = e->definition ? e->definition->file : nullptr;
    return f && f->name ? f->name : "";
}

// Ignores case and treats null as empty, so missing texts sort first. "Abc" and "ABC" count as
// equal and leave the order to the next key.
int compare_texts(const char *a, const char *b)
{
    return strcasecmp(a ? a : "", b ? b : "");
}

// Compares instead of subtracting, since an unsigned difference wraps: 1 - 2 would come out as a
// large positive number.
int compare_numbers(uint32_t a, uint32_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Without a sorted array the count is 0, so loops over the result do not run and the null pointer
// is never read.
TypeEntry **browse_array(uint32_t &count)
{
    count = sorted_types ? type_entry_count : 0;
    return sorted_types;
}

// Scans from start for the next typedef or item with a body (view 2) whose entry lies in the file.
// A null item reports the end; text and icon are then as the caller left them.
void deliver_item_in_file(FileRecord *file, uint32_t start, std::string &text, uint32_t &icon,
                          BrowseItem *&item)
{
    uint32_t count;
    TypeEntry **items = browse_array(count);
    item = nullptr;
    for (uint32_t i = start; i < count; ++i) {
        poll_gui_events();
        TypeEntry *e = items[i];
        if (common_skip(e) || !passes_view(e, 2) || e->file != file)
            continue;
        browse_format_item(browse_handle(e), nullptr, text, icon);
        item = browse_handle(e);
        return;
    }
}

}  // namespace

// ---------------------------------------------------------------- items

void browse_sort_items(BrowseItem **items, uint32_t count)
{
    // Only the pointers move, not the entries. An index into the array taken before the sort may
    // name another item afterwards.
    if (items && count > 1)
        std::qsort(items, count, sizeof(BrowseItem *), stree_compare_name_file_line);
}

// The index is the caller's cursor: it starts at 0 and is left one past the item delivered. If
// items[0] is skipped and items[1] fits, the call returns 1 with index 2.
int browse_next_item(BrowseItem **items, uint32_t count, uint32_t &index, std::string &text,
                     uint32_t &icon, BrowseItem *&item, BrowseViewCode view)
{
    text.clear();
    icon = 0;
    item = nullptr;
    for (; items && index < count; ++index) {
        poll_gui_events();
        TypeEntry *e = items[index];
        if (common_skip(e) || !passes_view(e, view))
            continue;
        browse_format_item(browse_handle(e), nullptr, text, icon);
        item = browse_handle(e);
        ++index;
        return 1;
    }
    // Leaves the cursor at the end, so a further call returns 0 again.
    index = count;
    return 0;
}

// An item without name or definition gives an empty text and icon 0. The two blanks before the
// suffix are what browse_cut_display_text looks for, so both functions must keep the same
// separator.
void browse_format_item(BrowseItem *item, const char *suffix, std::string &text, uint32_t &icon)
{
    text.clear();
    icon = 0;
    if (!item || !item->name || !item->definition)
        return;
    text = item->name;
    if (suffix) {
        text += "  ";
        text += suffix;
    }
    icon = kind_icon(item->definition);
}

// Cuts at the first pair of blanks: "class A  m_a" becomes "class A". Single blanks are kept, and
// a text without a pair stays as it is.
void browse_cut_display_text(std::string &text)
{
    size_t at = text.find("  ");
    if (at != std::string::npos)
        text.erase(at);
}

// The place comes from the definition's file and line, not from the entry's own. Placeholders,
// pseudo members and items of the pseudo directory have no source to open, so both texts stay
// empty for them.
void browse_get_definition_place(BrowseItem *item, std::string &place, std::string &line)
{
    place.clear();
    line.clear();
    if (!item || !item->name || !item->definition || !item->definition->file)
        return;
    if (is_placeholder(item->name) || is_pseudo_member_name(item->name) ||
        in_pseudo_file(item->definition->file))
        return;
    place = browse_file_text(item->definition->file);
    line = str_format("%u", item->definition->line);
}

// ---------------------------------------------------------------- predicates

int browse_has_used_items(BrowseItem *item)
{
    return item && item->definition && item->definition->members ? 1 : 0;
}
int browse_is_enum(BrowseItem *item)
{
    return item && item->definition && (item->definition->kind & TYPE_ENUM) ? 1 : 0;
}
int browse_has_using_items(BrowseItem *item)
{
    return item && item->definition && item->definition->users ? 1 : 0;
}
// Looks at the unfiltered list, while browse_first_derived_class also tests names and status. A
// caller should therefore still check node after a result of 1; the same goes for base classes.
int browse_has_derived_classes(BrowseItem *item)
{
    return item && item->definition && item->definition->derived ? 1 : 0;
}
int browse_has_base_classes(BrowseItem *item)
{
    return item && item->definition && item->definition->bases ? 1 : 0;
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

void browse_first_member(BrowseItem *item, std::string &text, uint32_t &icon, void *&node, void *&target)
{
    // Clearing before the item is tested gives a null item the same result as an empty list: no
    // text and a null node.
    clear_out(text, icon, target);
    node = nullptr;
    if (item && item->definition)
        deliver_member(item->definition->members, text, icon, node, target);
}

// The node is both input and output: it holds the member delivered last and becomes the following
// one, or null at the end. Calling again with null is harmless and stays at the end.
void browse_next_member(std::string &text, uint32_t &icon, void *&node, void *&target)
{
    clear_out(text, icon, target);
    // Window events are handled here, before the old node is read, so their handlers must not free
    // or relink the list being walked.
    poll_gui_events();
    if (node)
        deliver_member(static_cast<TypeMember *>(node)->next, text, icon, node, target);
}

void browse_first_used_item(BrowseItem *item, std::string &text, uint32_t &icon, void *&node,
                            void *&target)
{
    clear_out(text, icon, target);
    node = nullptr;
    if (item && item->definition)
        deliver_used(item->definition->members, text, icon, node, target);
}

// Lists each used type once, although several members may have it: for members of type int, char
// and int the walk gives int, then char, and ends. It needs the item as well as the node, to look
// back from the head of the list.
void browse_next_used_item(BrowseItem *item, std::string &text, uint32_t &icon, void *&node,
                           void *&target)
{
    clear_out(text, icon, target);
    poll_gui_events();
    if (!node || !item || !item->definition) {
        node = nullptr;
        return;
    }
    for (TypeMember *m = static_cast<TypeMember *>(node)->next; m; m = m->next) {
        bool seen = false;
        // A type counts as seen when an earlier member has the same entry pointer. No set is kept
        // between calls, so the work is quadratic: 1,000 members with different types take 499,500
        // comparisons over a whole walk.
        for (TypeMember *earlier = item->definition->members; earlier && earlier != m;
             earlier = earlier->next)
            if (earlier->member_type == m->member_type) {
                seen = true;
                break;
            }
        if (!seen) {
            deliver_used(m, text, icon, node, target);
            return;
        }
    }
    // Only repeated types were left, so the walk ends although the list had further members.
    node = nullptr;
}

void browse_first_using_item(BrowseItem *item, std::string &text, uint32_t &icon, void *&node,
                             void *&target)
{
    clear_out(text, icon, target);
    node = nullptr;
    if (item && item->definition)
        deliver_user(item->definition->users, text, icon, node, target);
}

// Steps through the user list as it stands, without the check for repeats that
// browse_next_used_item makes.
void browse_next_using_item(std::string &text, uint32_t &icon, void *&node, void *&target)
{
    clear_out(text, icon, target);
    poll_gui_events();
    if (node)
        deliver_user(static_cast<TypeUserNode *>(node)->next, text, icon, node, target);
}

void browse_first_derived_class(BrowseItem *item, std::string &text, uint32_t &icon, void *&node,
                                void *&target)
{
    clear_out(text, icon, target);
    node = nullptr;
    if (item && item->definition)
        deliver_class_node(item->definition->derived, nullptr, text, icon, node, target);
}

// Goes on behind the node delivered last; nodes that fail the filter are passed over within the
// same call, so a null node means the end of the list and not a gap.
void browse_next_derived_class(std::string &text, uint32_t &icon, void *&node, void *&target)
{
    clear_out(text, icon, target);
    poll_gui_events();
    if (node)
        deliver_class_node(static_cast<DerivedClassNode *>(node)->next, nullptr, text, icon, node,
                           target);
}

void browse_first_base_class(BrowseItem *item, std::string &text, uint32_t &icon, void *&node,
                             void *&target)
{
    clear_out(text, icon, target);
    node = nullptr;
    if (item && item->definition)
        deliver_class_node(nullptr, item->definition->bases, text, icon, node, target);
}

// The base-class counterpart: the node is cast to a base node, so it must come from
// browse_first_base_class or from this function.
void browse_next_base_class(std::string &text, uint32_t &icon, void *&node, void *&target)
{
    clear_out(text, icon, target);
    poll_gui_events();
    if (node)
        deliver_class_node(nullptr, static_cast<BaseClassNode *>(node)->next, text, icon, node,
                           target);
}

// ---------------------------------------------------------------- files

int browse_first_file_using_file(FileRecord *file, BrowseItem **items, uint32_t count,
                                 uint32_t &index, std::string &text, uint32_t &icon, void *&node,
                                 void *&target)
{
    return first_related_file(file, items, count, true, index, text, icon, node, target);
}

// Index, node and target must be handed back as the previous call left them, since together they
// hold the position of the walk.
int browse_next_file_using_file(FileRecord *file, BrowseItem **items, uint32_t count,
                                uint32_t &index, std::string &text, uint32_t &icon, void *&node,
                                void *&target)
{
    return next_related_file(file, items, count, true, index, text, icon, node, target);
}

// Searches without marks, so the answer does not depend on how far a walk has come. A yes stops at
// the first relation found; a no costs the full scan.
int browse_has_file_using_file(FileRecord *file, BrowseItem **items, uint32_t count)
{
    return search_related_files(file, reinterpret_cast<TypeEntry **>(items), count, file_table, 0, nullptr, true, false).file ? 1 : 0;
}

int browse_first_file_used_by_file(FileRecord *file, BrowseItem **items, uint32_t count,
                                   uint32_t &index, std::string &text, uint32_t &icon, void *&node,
                                   void *&target)
{
    return first_related_file(file, items, count, false, index, text, icon, node, target);
}

int browse_next_file_used_by_file(FileRecord *file, BrowseItem **items, uint32_t count,
                                  uint32_t &index, std::string &text, uint32_t &icon, void *&node,
                                  void *&target)
{
    return next_related_file(file, items, count, false, index, text, icon, node, target);
}

int browse_has_file_used_by_file(FileRecord *file, BrowseItem **items, uint32_t count)
{
    return search_related_files(file, reinterpret_cast<TypeEntry **>(items), count, file_table, 0, nullptr, false, false).file ? 1 : 0;
}

// Returns 0 for an item without a file, with the file icon set and file null.
int browse_get_item_file(BrowseItem *item, std::string &text, uint32_t &icon, FileRecord *&file)
{
    text.clear();
    icon = BROWSE_ICON_FILE;
    file = nullptr;
    if (!item || !item->file)
        return 0;
    file = item->file;
    text = browse_file_text(file);
    icon = browse_file_icon(file);
    return 1;
}

// Tests the entry's own file by pointer. The result says whether the item belongs to the file,
// even if its text comes out empty.
int browse_item_in_file(FileRecord *file, BrowseItem *item, std::string &text, uint32_t &icon)
{
    text.clear();
    icon = 0;
    if (!item || !file || item->file != file)
        return 0;
    browse_format_item(item, nullptr, text, icon);
    return 1;
}

void browse_first_item_in_file(FileRecord *file, std::string &text, uint32_t &icon, BrowseItem *&item)
{
    text.clear();
    icon = 0;
    deliver_item_in_file(file, 0, text, icon, item);
}

void browse_next_item_in_file(FileRecord *file, std::string &text, uint32_t &icon, BrowseItem *&item)
{
    text.clear();
    icon = 0;
    uint32_t count;
    TypeEntry **items = browse_array(count);
    // Starting at count makes the search below find nothing, which ends the walk when item is null
    // or no longer in the array.
    uint32_t start = count;
    // The previous item serves as the cursor, so its position is looked up again: found at index
    // 4, the search resumes at 5.
    for (uint32_t i = 0; item && i < count; ++i)
        if (items[i] == item) {
            start = i + 1;
            break;
        }
    deliver_item_in_file(file, start, text, icon, item);
}

// Walks the hash buckets of the type table rather than the sorted array, so it does not need the
// items to be sorted yet. The path is resolved to its record once, and the definitions are then
// compared by pointer.
int browse_file_defines_items(const char *path)
{
    FileRecord *file = file_find_or_add(path ? path : "");
    for (unsigned b = 0; b < MODEL_BUCKETS; ++b)
        for (TypeEntry *e = type_table[b]; e; e = e->next) {
            const TypeDefinition *def = e->definition;
            if (def && def->file == file && (def->kind & (TYPE_TYPEDEF | TYPE_HAS_BODY)))
                return 1;
        }
    return 0;
}

// ---------------------------------------------------------------- directories

int browse_item_in_directory(DirectoryStats *directory, BrowseItem *item, std::string &text,
                             uint32_t &icon)
{
    text.clear();
    icon = 0;
    if (!browse_item_lies_in_directory(item, directory))
        return 0;
    browse_format_item(item, nullptr, text, icon);
    return 1;
}

// Compares directories by their paths through browse_same_directory, because a DirectoryStats is
// not the record the item's file points to.
int browse_item_lies_in_directory(BrowseItem *item, DirectoryStats *directory)
{
    return item && directory && item->file && browse_same_directory(item->file->dir, directory->path) ? 1 : 0;
}

// ---------------------------------------------------------------- rows

void browse_get_kind_letter(TypeDefinition *definition, std::string &text)
{
    text.clear();
    if (!definition)
        return;
    uint32_t k = definition->kind;
    // The first matching bit decides. A definition with none of these kinds gives a blank, while a
    // null definition gives an empty text.
    text = (k & TYPE_STRUCT)      ? "S"
           : (k & TYPE_UNION)     ? "U"
           : (k & TYPE_ENUM)      ? "E"
           : (k & TYPE_CLASS)     ? "C"
           : (k & TYPE_INTERFACE) ? "I"
           : (k & TYPE_BASIC)     ? "B"
                                  : " ";
}

// The caller must supply ten strings, as the array size in the parameter is not enforced. Cells 0,
// 6 and 9 are left empty. The cell numbers are not the columns of browse_compare_items: the line
// is cell 4 here but column 5 there.
void browse_get_item_row(BrowseItem *item, std::string cells[10])
{
    for (int i = 0; i < 10; ++i)
        cells[i].clear();
    if (!item || !item->definition)
        return;
    const TypeDefinition *def = item->definition;
    browse_get_kind_letter(item->definition, cells[1]);
    cells[2] = item_file_dir(item);
    cells[3] = item_file_name(item);
    cells[4] = str_format("%u", item->line);
    cells[5] = format_u(def->t_lines);
    cells[7] = format_u(def->elements);
    cells[8] = format_u(def->used_by_count);
}

void browse_get_class_metrics_row(BrowseItem *item, std::string cells[26])
{
    for (int i = 0; i < 26; ++i)
        cells[i].clear();
    if (!item || !item->definition)
        return;
    cells[0] = item_file_dir(item);
    cells[1] = item_file_name(item);
    cells[2] = str_format("%u", item->line);
    const ClassMetrics &m = item->definition->class_metrics;
    auto f = [](double v) { return str_format("%.3f", v); };
    // The order of this list fixes the columns: MFA lands in cell 3 and CEC in cell 25. A value
    // added or moved here shifts the cells behind it, and both array sizes have to follow. Ratios
    // are shown with three decimals, so 0.5 becomes "0.500".
    const std::string values[23] = {
        f(m.MFA),          f(m.MAA),          f(m.DAM),         f(m.OAM),
        format_u(m.DOI),   format_u(m.NOC),   format_u(m.NOA),  format_u(m.DAC),
        format_u(m.NOM),   format_u(m.NPrivM), format_u(m.NProtM), format_u(m.CIS),
        format_u(m.NOOperM), format_u(m.NOI), format_u(m.NOP),  f(m.NPM),
        format_u(m.NOD),   format_u(m.NAD),   format_u(m.NRA),  format_u(m.NPrivA),
        format_u(m.NProtA), format_u(m.NPA),  format_u(m.CEC),
    };
    for (int i = 0; i < 23; ++i)
        cells[3 + i] = values[i];
}

// ---------------------------------------------------------------- marks

void browse_set_mark(void *handle, int is_file)
{
    if (!handle)
        return;
    // The handle carries no type, so is_file must match what it points to. The file mark is the
    // same flag the related-file walks use: a file marked here is skipped by them.
    if (is_file)
        static_cast<FileRecord *>(handle)->mark = 1;
    else if (TypeEntry *e = static_cast<TypeEntry *>(handle); e->definition)
        e->definition->counted = 1;
}

uint32_t browse_get_mark(void *handle, int is_file)
{
    if (!handle)
        return 0;
    if (is_file)
        return static_cast<FileRecord *>(handle)->mark;
    TypeEntry *e = static_cast<TypeEntry *>(handle);
    // An item's mark is kept in its definition, so an item without one always reads as unmarked.
    return e->definition ? e->definition->counted : 0;
}

void browse_reset_marks(int is_file)
{
    if (is_file)
        file_clear_marks();
    else
        stree_clear_marks();
}

// Sorts ascending by the column, then by further keys that are compared only while r is still 0. A
// missing item or definition, or a column without a case, compares as equal.
int browse_compare_items(BrowseItem *a, BrowseItem *b, int column)
{
    if (!a || !b || !a->definition || !b->definition)
        return 0;
    int r = 0;
    switch (column) {
    case 0:
        if (!(r = compare_texts(a->name, b->name)))
            r = compare_texts(item_file_name(a), item_file_name(b));
        return r;
    // Sorts by the kind letter, not by the bits, so the order is alphabetical with the blank
    // first. The last key is the file of the definition, unlike the other columns, which use the
    // entry's file.
    case 2: {
        std::string ka, kb;
        browse_get_kind_letter(a->definition, ka);
        browse_get_kind_letter(b->definition, kb);
        if (!(r = compare_texts(ka.c_str(), kb.c_str())) && !(r = compare_texts(a->name, b->name)))
            r = compare_texts(definition_file_name(a), definition_file_name(b));
        return r;
    }
    case 4:
        if (!(r = compare_texts(item_file_name(a), item_file_name(b))) &&
            !(r = compare_texts(item_file_dir(a), item_file_dir(b))))
            r = compare_texts(a->name, b->name);
        return r;
    // Lines are compared as numbers, so 9 comes before 10, which a comparison of the cell texts
    // would reverse.
    case 5:
        if (!(r = compare_numbers(a->line, b->line)) &&
            !(r = compare_texts(item_file_name(a), item_file_name(b))))
            r = compare_texts(item_file_dir(a), item_file_dir(b));
        return r;
    case 6:
        if (!(r = compare_texts(item_file_dir(a), item_file_dir(b))))
            r = compare_texts(item_file_name(a), item_file_name(b));
        return r;
    case 7:
        if (!(r = compare_numbers(a->definition->t_lines, b->definition->t_lines)) &&
            !(r = compare_texts(item_file_name(a), item_file_name(b))))
            r = compare_texts(item_file_dir(a), item_file_dir(b));
        return r;
    case 8:
        if (!(r = compare_numbers(a->definition->elements, b->definition->elements)))
            r = compare_texts(a->name, b->name);
        return r;
    case 9:
        if (!(r = compare_numbers(a->definition->used_by_count, b->definition->used_by_count)))
            r = compare_texts(a->name, b->name);
        return r;
    default:
        return 0;
    }
}

// The column is narrowed to unsigned for the engine call, so it must fit that type.
BrowseItem *browse_find_definition_at(const char *line_text, size_t column, std::string &place, uint32_t &line)
{
    return browse_handle(engine_find_definition_at(line_text, static_cast<unsigned>(column), place, line));
}
