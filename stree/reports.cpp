// Report driver of the structure-tree engine: turns the raw type model into
// its report form and writes every selected report and export in a fixed
// order, then the database and the browse hand-off.
#include "stree/reports.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/deps.h"
#include "core/files.h"
#include "core/frames.h"
#include "core/messages.h"
#include "core/pageframe.h"
#include "core/paths.h"
#include "core/poll.h"
#include "stree/settings.h"
#include "core/stats.h"
#include "core/strlist.h"
#include "core/utils.h"
#include "core/bridge.h"
#include "stree/database.h"
#include "stree/hierarchy.h"
#include "stree/html_pages.h"
#include "stree/lists.h"
#include "stree/model.h"

// Starting from a hash table of type entries, many of which can share one definition,
// stree_write_reports fills the name fields, merges C++ spellings, settles kinds and only then
// collects the entries into sorted_types. Each step leans on the one before: unification looks
// entries up by the name fields, and the relation counts compare definition pointers, so spellings
// must share a definition by then. The counting and metric passes fill the definitions, after
// which the writers run over the same array, chosen by bits of the three option words. The array
// holds borrowed pointers, is kept in name order between reports, and is freed when the driver
// ends.
TypeEntry **sorted_types = nullptr;
uint32_t max_nesting_level = 1;
uint32_t max_inheritance_depth = 1;
uint8_t model_from_database = 0;
uint8_t hierarchy_title_written = 0;
uint8_t class_tree_title_written = 0;
uint32_t call_graph_nodes = 0;
uint32_t call_graph_connections = 0;

// Kind bits that a status mirrors and that the kind fix-up replaces.
static constexpr uint32_t STATUS_KIND_KEEP = 0xFB;      // status keeps 0x4 and bits above 0x80
// This mask also covers 0x100, which STATUS_KIND_KEEP leaves out. A status cleared with the
// narrower mask therefore keeps an old 0x100 bit even when the new kind lacks it.
static constexpr uint32_t KIND_REPLACE_MASK = 0x1FB;    // keeps anonymous, body and template
static constexpr const char *CPLUSPLUS_MARKER = "_KAL_CPLUSPLUS_ANALYZED_";

void reports_reset_state()
{
    // The array owns none of the entries it points to, so freeing it leaves the model intact.
    // Freeing null does nothing, which makes this valid whether or not the driver already released
    // it.
    free(sorted_types);
    sorted_types = nullptr;
    max_nesting_level = 1;
    max_inheritance_depth = 1;
    model_from_database = 0;
    hierarchy_title_written = 0;
    class_tree_title_written = 0;
    // stree_count_relations only adds to these two totals and the driver does not clear them, so a
    // new run starts from zero only through this reset.
    call_graph_nodes = 0;
    call_graph_connections = 0;
}

void reports_free_state()
{
    // Only the array is released here; the maxima and totals keep their values until the next
    // reset.
    free(sorted_types);
    sorted_types = nullptr;
}

// ---- comparators ----

static int compare_no_case(const char *a, const char *b)
{
    // A null name compares as an empty one and so sorts ahead of every non-empty name.
    if (!a)
        a = "";
    if (!b)
        b = "";
    for (;; ++a, ++b) {
        // The cast is required because tolower is defined only for EOF and unsigned char values; a
        // plain char above 0x7F may be negative.
        int ca = tolower(static_cast<unsigned char>(*a));
        int cb = tolower(static_cast<unsigned char>(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        // Both strings ended together, so they are equal. If only one had ended, its zero byte
        // would already have compared lower, which puts "ab" before "abc".
        if (!ca)
            return 0;
    }
}

static const char *definition_file_name(const TypeEntry *entry)
{
    const TypeDefinition *d = entry->definition;
    // A gap anywhere in the chain of definition, file and name yields an empty string, so such
    // entries come first among those of the same name.
    return d && d->file && d->file->name ? d->file->name : "";
}

static uint32_t definition_line(const TypeEntry *entry)
{
    return entry->definition ? entry->definition->line : 0;
}

static int compare_entries_by_name(const TypeEntry *x, const TypeEntry *y)
{
    int c = compare_no_case(x->name, y->name);
    if (c)
        return c;
    c = compare_no_case(definition_file_name(x), definition_file_name(y));
    if (c)
        return c;
    uint32_t lx = definition_line(x), ly = definition_line(y);
    // The lines are compared, not subtracted, since an unsigned difference such as 1 - 2 wraps
    // round. Entries equal in name, file and line return 0, and qsort leaves their relative order
    // unspecified.
    return lx < ly ? -1 : lx > ly ? 1 : 0;
}

static const TypeEntry *entry_at(const void *p)
{
    // qsort hands over the address of an array slot, so one dereference is needed to reach the
    // entry pointer stored there.
    return *static_cast<TypeEntry *const *>(p);
}

int stree_compare_name_file_line(const void *a, const void *b)
{
    return compare_entries_by_name(entry_at(a), entry_at(b));
}

template <typename Key>
static int compare_by_key(const void *a, const void *b, Key key)
{
    const TypeEntry *x = entry_at(a), *y = entry_at(b);
    // An entry without a definition takes key 0 and sorts with the lowest values, while equal keys
    // fall through to the name order.
    uint32_t kx = x->definition ? key(x->definition) : 0;
    uint32_t ky = y->definition ? key(y->definition) : 0;
    if (kx != ky)
        return kx < ky ? -1 : 1;
    return compare_entries_by_name(x, y);
}

int stree_compare_used_by(const void *a, const void *b)
{
    return compare_by_key(a, b, [](const TypeDefinition *d) { return d->used_by_count; });
}

int stree_compare_line(const void *a, const void *b)
{
    return compare_by_key(a, b, [](const TypeDefinition *d) { return d->line; });
}

int stree_compare_nesting(const void *a, const void *b)
{
    return compare_by_key(a, b, [](const TypeDefinition *d) { return d->nesting_level; });
}

void stree_sort_types(TypeEntry **array, int (*compare)(const void *, const void *))
{
    // The length comes from the global type_entry_count and not from the caller, so the array must
    // hold that many non-null pointers.
    if (array && type_entry_count > 1)
        qsort(array, type_entry_count, sizeof(TypeEntry *), compare);
}

// ---- name tests ----

bool stree_has_basic_type_word(const char *name)
{
    static const char *const words[] = {"void", "char", "short", "int", "long", "float",
                                        "double", "signed", "unsigned"};
    static const char *const cplusplus_words[] = {"bool", "wchar_t"};
    if (!name)
        return false;
    auto whole_word = [name](const char *word) {
        const char *p = strstr(name, word);
        if (!p)
            return false;
        // Testing p against name first keeps p[-1] from reading before the string. In "point" the
        // match for "int" starts at offset 2 after an 'o', so it is rejected.
        if (p != name && p[-1] != ' ')
            return false;
        // The end of the string counts as a word end just like a blank: "unsigned int" passes,
        // while "interface" fails on the 'e' after "int".
        char after = p[strlen(word)];
        return after == ' ' || after == '\0';
    };
    for (const char *w : words)
        if (whole_word(w))
            return true;
    if (option_word_a & OPT_CPLUSPLUS)
        for (const char *w : cplusplus_words)
            if (whole_word(w))
                return true;
    return false;
}

bool stree_is_method_name(const char *name)
{
    // A leading parenthesis rules out names such as "(*f)()", which would otherwise pass the "()"
    // test below.
    if (!name || name[0] == '(')
        return false;
    size_t len = strlen(name);
    auto ends_name = [name, len](const char *tail) {
        const char *p = strstr(name, tail);
        return p && p + strlen(tail) == name + len;
    };
    // For "get() const" the first test finds "()" at offset 3, ending at 5 and not at the length
    // 11, so it fails. The second finds "() const" at 3, and 3 + 8 = 11 matches.
    return ends_name("()") || ends_name("() const") || ends_name("()=0");
}

// ---- walks over the type table ----

// Calls f(entry) for every entry in table order, polling once per bucket.
template <typename F>
static void for_each_entry(F f)
{
    for (unsigned b = 0; b < MODEL_BUCKETS; ++b) {
        poll_gui_events();
        for (TypeEntry *e = type_table[b]; e; e = e->next)
            f(e);
    }
}

void stree_clear_marks()
{
    for (unsigned b = 0; b < MODEL_BUCKETS; ++b)
        for (TypeEntry *e = type_table[b]; e; e = e->next) {
            // The two marks sit on different objects: visited belongs to one spelling, counted to
            // a definition that several entries may share. A shared definition is cleared more
            // than once here, which is harmless.
            e->visited = 0;
            if (e->definition)
                e->definition->counted = 0;
        }
}

static void mirror_kind(TypeEntry *e, uint32_t keep_mask, uint32_t kind)
{
    // The bits set in keep_mask are the ones cleared in the status. With status 0x105 and kind
    // 0x10, mask 0xFB gives 0x104 | 0x10 = 0x114, while mask 0x1FB gives 0x004 | 0x10 = 0x014.
    e->status = (e->status & ~keep_mask) | (kind & KIND_REPLACE_MASK);
}

// The name fields of one entry: kind words, plain name without the tag word,
// and the plain name stripped of qualifiers.
static void set_name_fields(TypeEntry *e)
{
    stree_set_name_kinds(e);
    const char *blank = strchr(e->name, ' ');
    // This points into the entry's own name ("struct node" gives "node") and must not be freed.
    // The two stripped fields are separate copies, hence the frees before they are set again.
    e->plain_name = blank ? const_cast<char *>(blank + 1) : nullptr;
    free(e->plain_name_stripped);
    e->plain_name_stripped = nullptr;
    free(e->stripped_name);
    e->stripped_name = nullptr;
    // The working copy grows with the name, so no name is cut.
    std::vector<char> work;
    if (e->plain_name) {
        work.assign(e->plain_name, e->plain_name + strlen(e->plain_name) + 1);
        char *stripped = stree_strip_qualifiers(work.data());
        // The result is copied before the working buffer is refilled for the full name. When
        // stripping returns null the buffer's content is copied instead, whereas stripped_name
        // further down simply stays null in that case.
        e->plain_name_stripped = mem_strdup(stripped ? stripped : work.data());
    }
    work.assign(e->name, e->name + strlen(e->name) + 1);
    if (char *stripped = stree_strip_qualifiers(work.data()))
        e->stripped_name = mem_strdup(stripped);
    // Both flags later keep an entry from becoming a hierarchy root in write_hierarchy_roots.
    e->qualifier_name = stree_is_qualifier_name(e->name) ? 1 : 0;
    e->pointer_or_pseudo_name = stree_is_pointer_or_pseudo_name(e->name) ? 1 : 0;
}

// ---- C++ name unification ----

// Replacements of entries in the base and derived lists, in the order they
// were asked for; applied in one pass over the table, each node as if the
// replacements had been made one after the other.
class ClassListReplacements {
public:
    // One counter numbers the steps of all entries, so steps of different entries can be ordered
    // against each other, and each entry's own vector is ascending, as resolve needs.
    void add(TypeEntry *from, TypeEntry *to) { steps_[from].push_back(Step{to, next_++}); }

    void apply() const
    {
        if (steps_.empty())
            return;
        for (unsigned b = 0; b < MODEL_BUCKETS; ++b) {
            poll_gui_events();
            for (TypeEntry *e = type_table[b]; e; e = e->next) {
                TypeDefinition *d = e->definition;
                if (!d)
                    continue;
                // Only the pointers in the nodes change and no node is removed, so a class that
                // listed both spellings afterwards lists the same entry twice.
                for (BaseClassNode *n = d->bases; n; n = n->next)
                    n->base = resolve(n->base);
                for (DerivedClassNode *n = d->derived; n; n = n->next)
                    n->entry = resolve(n->entry);
            }
        }
    }

private:
    struct Step {
        TypeEntry *to;
        size_t order;
    };

    // The first step for the entry, then the first later step for what it
    // became, and so on.
    TypeEntry *resolve(TypeEntry *entry) const
    {
        // Only steps at or after from_order may apply. With A to B as step 0 and B to C as step 1,
        // A resolves to C; with the steps asked for the other way round, A stops at B, because B
        // to C came earlier. The bound rises at each turn, so even a cycle of replacements ends.
        size_t from_order = 0;
        for (;;) {
            auto it = steps_.find(entry);
            if (it == steps_.end())
                return entry;
            const Step *step = nullptr;
            for (const Step &s : it->second)
                if (s.order >= from_order) {
                    step = &s;
                    break;
                }
            if (!step)
                return entry;
            entry = step->to;
            from_order = step->order + 1;
        }
    }

    std::unordered_map<TypeEntry *, std::vector<Step>> steps_;
    size_t next_ = 0;
};

// Walks the table in order with a poll per bucket and per entry, calling f for
// each entry that may drive a walk (not made by typedef). Entries read back
// from a database were unified by the run that wrote it; they never drive a
// walk again, so that reading a database gives the model that was stored
// (a kind fixed after the first unification would link them once more).
template <typename F>
static void for_each_driving_entry(F f)
{
    for (unsigned b = 0; b < MODEL_BUCKETS; ++b) {
        poll_gui_events();
        for (TypeEntry *e = type_table[b]; e; e = e->next) {
            poll_gui_events();
            if (e->typedef_name != 1 && !e->from_database)
                f(e);
        }
    }
}

static bool name_ends_with_star(const char *name)
{
    size_t n = strlen(name);
    return n && name[n - 1] == '*';
}

void stree_link_cplusplus_names()
{
    // The walks depend on plain_name, the stripped names and prefix_kind, so set_name_fields must
    // have run over the whole table before this call.
    if (!(option_word_a & OPT_CPLUSPLUS) || browse_database_only)
        return;

    // Walk 1: the plain tag that shares the tagged entry's definition becomes
    // a linked spelling; base and derived lists name the tagged entry instead.
    ClassListReplacements replacements;
    for_each_driving_entry([&replacements](TypeEntry *e) {
        TypeDefinition *d = e->definition;
        if (!(d->kind & TYPE_TAG_KINDS) || !e->contained_kind || !e->plain_name)
            return;
        TypeEntry *p = stree_find_type(e->plain_name);
        if (!p || p->definition != d)
            return;
        // STATUS_LINKED makes write_hierarchy_roots pass the plain tag over in its root loop, so
        // the shared type does not start a second hierarchy under its other spelling.
        p->status = (p->status & ~STATUS_KIND_KEEP) | (d->kind & KIND_REPLACE_MASK) | STATUS_LINKED;
        replacements.add(p, e);
    });
    replacements.apply();

    // Walk 2: spellings that strip to the same key share one definition.
    // The entries are found through their stripped spelling (or name), in
    // table order; merges change definitions, never names.
    std::unordered_map<std::string_view, std::vector<TypeEntry *>> by_spelling;
    // The keys are views of strings owned by the entries, so those strings must not be freed or
    // replaced while the map lives. Typedef and database entries are included too: they start no
    // merge themselves but can be the target of one.
    for (unsigned b = 0; b < MODEL_BUCKETS; ++b)
        for (TypeEntry *x = type_table[b]; x; x = x->next)
            by_spelling[x->stripped_name ? x->stripped_name : x->name].push_back(x);
    stree_clear_marks();
    for_each_driving_entry([&by_spelling](TypeEntry *e) {
        if (e->visited)
            return;
        e->visited = 1;
        const char *key;
        // A pointer name or one without a tag word is looked up by its full stripped spelling. Any
        // other tagged name drops the tag, so "struct node" looks for "node" and meets the entries
        // written without it.
        if (name_ends_with_star(e->name) || !e->prefix_kind)
            key = e->stripped_name;
        else
            key = e->plain_name ? e->plain_name_stripped : nullptr;
        if (!key)
            return;
        auto same = by_spelling.find(key);
        if (same == by_spelling.end())
            return;
        for (TypeEntry *x : same->second) {
            if (x == e)
                continue;
            // Entries that already share the definition skip the merge but still get their status
            // refreshed. The kind is read after the merge, so the status reflects the merged
            // definition.
            if (x->definition != e->definition)
                stree_merge_definition(x, e);
            mirror_kind(x, STATUS_KIND_KEEP, e->definition->kind);
            // The mark stops x from driving a merge of its own later in this walk, so the first
            // driving entry of a group in table order decides.
            x->visited = 1;
        }
    });

    // Walk 3: the plain tag of a tagged entry.
    stree_clear_marks();
    for_each_driving_entry([](TypeEntry *e) {
        if (e->visited)
            return;
        e->visited = 1;
        if (!e->prefix_kind || !e->plain_name)
            return;
        TypeEntry *p = stree_find_type(e->plain_name);
        // Pairs that the earlier walks already joined are left alone, their status included.
        if (!p || p->definition == e->definition)
            return;
        stree_merge_definition(p, e);
        p->status = (p->status & ~STATUS_KIND_KEEP) | (e->definition->kind & KIND_REPLACE_MASK) |
                    STATUS_LINKED;
        p->visited = 1;
    });

    // Walk 4: the stripped spelling (marks of walk 3 kept).
    for_each_driving_entry([](TypeEntry *e) {
        if (e->visited)
            return;
        e->visited = 1;
        if (!e->stripped_name || strcmp(e->stripped_name, e->name) == 0)
            return;
        TypeEntry *s = stree_find_type(e->stripped_name);
        if (!s || s->definition == e->definition)
            return;
        stree_merge_definition(s, e);
        s->status = (s->status & ~KIND_REPLACE_MASK) | (e->definition->kind & KIND_REPLACE_MASK) |
                    STATUS_LINKED;
        s->visited = 1;
    });
}

// ---- kind fix-up ----

void stree_fix_kinds()
{
    for_each_entry([](TypeEntry *e) {
        TypeDefinition *d = e->definition;
        // A basic type word in the name outweighs the kind bits collected so far. Without one,
        // some other bit within 0xFA is enough to drop the unresolved mark; otherwise the
        // definition stays unresolved for now.
        if (d->kind & TYPE_UNRESOLVED) {
            bool changed = true;
            if (stree_has_basic_type_word(e->name))
                d->kind = (d->kind & ~KIND_REPLACE_MASK) | TYPE_BASIC;
            else if (d->kind & 0xFA)
                d->kind &= ~TYPE_UNRESOLVED;
            else
                changed = false;
            if (changed)
                mirror_kind(e, STATUS_KIND_KEEP, d->kind);
        }
        uint32_t kind = 0;
        // This part also runs for definitions that were already resolved: a tag word in the name
        // overrides the recorded kind. If several tagged spellings share a definition, the last
        // one in table order wins.
        switch (e->prefix_kind) {
        case NAME_KIND_STRUCT: kind = TYPE_STRUCT; break;
        case NAME_KIND_UNION: kind = TYPE_UNION; break;
        case NAME_KIND_ENUM: kind = TYPE_ENUM; break;
        case NAME_KIND_CLASS: kind = TYPE_CLASS; break;
        case NAME_KIND_INTERFACE: kind = TYPE_INTERFACE; break;
        default:
            if (!e->prefix_kind && stree_has_basic_type_word(e->name))
                kind = TYPE_BASIC;
            break;
        }
        if (kind) {
            d->kind = (d->kind & ~KIND_REPLACE_MASK) | kind;
            mirror_kind(e, STATUS_KIND_KEEP, d->kind);
        }
    });
    // A second pass is needed because a shared definition may be settled by a later entry. If
    // "node" comes first and stays unresolved, and "struct node" then sets the kind, the status of
    // "node" is still stale until it is copied here.
    for (unsigned b = 0; b < MODEL_BUCKETS; ++b)
        for (TypeEntry *e = type_table[b]; e; e = e->next)
            if ((e->status & TYPE_UNRESOLVED) && !(e->definition->kind & TYPE_UNRESOLVED))
                mirror_kind(e, KIND_REPLACE_MASK, e->definition->kind);
}

// ---- counting pass ----

void stree_count_relations(TypeEntry **array)
{
    stree_clear_marks();
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeDefinition *d = array[i]->definition;
        // Several entries can lead to one definition; without this mark its users would be counted
        // once per spelling.
        if (d->counted)
            continue;
        // A definition with no kind bit above the lowest, no users and no members is no node of
        // the graph.
        if (!((d->kind & 0xFE) || d->users || d->members))
            continue;
        ++call_graph_nodes;
        for (TypeUserNode *u = d->users; u; u = u->next) {
            ++call_graph_connections;
            if (!u->user || !u->user->definition)
                continue;
            // Members are matched by definition, so any spelling of the type counts. If user A has
            // two members of this type and user B one, their nodes get 2 and 1, used_by_count
            // rises by 3 and the connections by 2. The counts are added to what is there, so a
            // second call would add them again.
            for (TypeMember *m = u->user->definition->members; m; m = m->next)
                if (m->member_type && m->member_type->definition == d) {
                    ++u->member_count;
                    ++d->used_by_count;
                }
        }
        d->counted = 1;
    }
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        poll_gui_events();
        TypeDefinition *d = array[i]->definition;
        // The counted marks are all used up by the first loop, so a non-zero element count serves
        // here as the sign that a shared definition was done. Definitions without members are
        // simply visited again at no cost.
        if (d->elements)
            continue;
        for (TypeMember *m = d->members; m; m = m->next) {
            ++d->elements;
            if (m->member_type && m->member_type->definition && m->member_type->definition->members)
                ++d->structured_members;
        }
    }
    stree_clear_marks();
}

// ---- hierarchies of "-Q" ----

static bool is_placeholder(const TypeEntry *e)
{
    return placeholder_name && strcmp(e->name, placeholder_name) == 0;
}

static bool is_pseudo_file(const FileRecord *f)
{
    return f->dir && user_defined_dir && strcmp(f->dir, user_defined_dir) == 0;
}

void stree_write_file_hierarchies(TypeEntry **array)
{
    // Sorting by line makes the hierarchies of one file come out in source order. The array is the
    // one the later reports use, so name order has to be restored before returning.
    stree_sort_types(array, stree_compare_line);
    for (StringNode *n = dump_file_names; n; n = n->next) {
        std::string given = n->text ? n->text : "";
        path_to_slashes(given);
        // Directory part (with its trailing "/") and name part; no drive here.
        size_t slash = given.rfind('/');
        // "src/a/b.h" splits at offset 5 into "src/a/" and "b.h". A name given without a directory
        // leaves dir empty and then matches files of that name in every directory.
        std::string dir = slash == std::string::npos ? std::string() : given.substr(0, slash + 1);
        std::string name = slash == std::string::npos ? given : given.substr(slash + 1);
        for (FileRecord *f = file_table; f; f = f->next) {
            poll_gui_events();
            if (is_pseudo_file(f) || f->item_count == 0)
                continue;
            if (!dir.empty() && compare_no_case(f->dir, dir.c_str()) != 0)
                continue;
            if (compare_no_case(f->name, name.c_str()) != 0)
                continue;
            for (uint32_t i = 0; i < type_entry_count; ++i) {
                TypeEntry *e = array[i];
                TypeDefinition *d = e->definition;
                if (d->file == f && !d->xref_number && (d->kind & TYPE_HAS_BODY) && !is_placeholder(e))
                    stree_write_hierarchy(e);
            }
        }
    }
    stree_sort_types(array, stree_compare_name_file_line);
}

// ---- the driver ----

static void flush_all_streams()
{
    fflush(nullptr);
}

static bool in_search_list(const char *name)
{
    return strlist_contains(search_type_names, name);
}

// Writes the hierarchy roots: per-file hierarchies with "-Q", the searched
// types with "-S", else every root type (or the "-m" start type).
static void write_hierarchy_roots(TypeEntry *start_type)
{
    const bool search = option_word_a & OPT_SEARCH_TYPES;
    const bool dump = option_word_b & OPT_DUMP_FILES;
    if (dump)
        stree_write_file_hierarchies(sorted_types);

    bool all_wanted = false;
    if (search) {
        for (StringNode *n = search_type_names; n; n = n->next) {
            poll_gui_events();
            if (!n->text)
                continue;
            // A "+" among the searched names lifts the name filter of the root loop below, so that
            // loop covers all types and not just the listed ones.
            if (strcmp(n->text, "+") == 0)
                all_wanted = true;
            if (TypeEntry *e = stree_find_type(n->text))
                stree_write_hierarchy(e);
        }
    }

    bool roots_complete = false;
    if ((option_word_a & OPT_START_TYPE) && start_type && !(option_word_a & OPT_REVERSE) && !dump &&
        (!search || in_search_list(start_type->name)) && !is_placeholder(start_type) &&
        !start_type->qualifier_name && !start_type->pointer_or_pseudo_name) {
        stree_write_hierarchy(start_type);
        poll_gui_events();
        // With a single entry the start type was the whole model, and the loop below would only
        // write it again.
        if (type_entry_count == 1)
            roots_complete = true;
    }

    if (!roots_complete) {
        for (uint32_t i = 0; i < type_entry_count; ++i) {
            TypeEntry *e = sorted_types[i];
            // With "-Q" alone the second condition skips every entry, since the per-file
            // hierarchies are already out; "-Q" together with a "+" search lets the loop run. With
            // a search but no "+", only listed names pass.
            bool skip = (search && !in_search_list(e->name) && !all_wanted) ||
                        (dump && !(search && all_wanted)) || (e->status & STATUS_LINKED) ||
                        is_placeholder(e) || e->qualifier_name || e->pointer_or_pseudo_name;
            if (!skip)
                stree_write_hierarchy(e);
            poll_gui_events();
        }
    }

    // The flag is still 0 when no hierarchy wrote its title. The page and topic must be opened
    // here then, because write_list_reports goes on to end the RTF topic whether or not a
    // hierarchy was written.
    if (!hierarchy_title_written) {
        if (html_calltree_stream)
            html_begin_calltree_page();
        if (rtf_stream) {
            rtf_write_doc_header();
            rtf_begin_calltree_topic();
        }
    }
}

// The reports of the main list and the pages that follow the hierarchy.
static void write_list_reports()
{
    const uint32_t a = option_word_a, b = option_word_b, c = option_word_c;
    if (rtf_stream) {
        rtf_end_topic();
        rtf_write_file_index(sorted_types);
        stree_write_cross_reference(sorted_types, OUT_RTF);
    }
    if (html_calltree_stream) {
        html_write_names_page(sorted_types);
        html_write_index_frame(sorted_types);
        html_write_files_page(sorted_types);
        html_write_class_metrics_page(sorted_types);
        stree_write_cross_reference(sorted_types, OUT_HTML);
    }
    // The short form drops this summary and the call statistics below; the other reports here do
    // not depend on it.
    if (!(a & OPT_SHORT_FORM))
        stree_write_list_summary(sorted_types);
    if (a & OPT_CLASS_GRAPH) {
        stree_write_class_tree(sorted_types);
        stree_write_class_relationships(sorted_types);
    }
    if ((a & (OPT_CALL_COUNTS | OPT_CALL_COUNTS_SORTED)) && !(a & OPT_SHORT_FORM))
        stree_write_call_statistics(sorted_types);
    if (a & (OPT_CALLERS | OPT_CALLERS_SORTED))
        stree_write_cross_reference(sorted_types, OUT_TEXT);
    if (a & OPT_CALL_FILE_REFERENCE)
        stree_write_call_reference_list(sorted_types);
    if (a & (OPT_NESTING | OPT_NESTING_ALL))
        stree_write_nesting_list(sorted_types);
    if (b & OPT_FILE_XREF)
        stree_write_file_cross_links(sorted_types);
    if (a & OPT_DEPENDENCIES)
        src_write_dependency_list();
    if (b & OPT_FILETREE)
        src_write_include_tree();
    if (a & (OPT_FILE_TYPE_TABLES | OPT_FILE_TYPE_TABLES_BY_LINE))
        stree_write_file_type_tables(sorted_types);
    if (c & OPT_DIRSTAT)
        stats_write_directory_report("types");
    flush_all_streams();
}

// The exports into files of their own (written also with "-N").
static void write_file_exports()
{
    const uint32_t b = option_word_b, c = option_word_c;
    if (b & OPT_TEXT_TABLES)
        stree_write_text_tables(sorted_types);
    if (c & (OPT_FILES_BY_NAME | OPT_FILES_BY_DIR))
        stats_write_file_list();
    if (b & OPT_RATIONAL) {
        stree_write_rose_uses_classes(sorted_types);
        stree_write_rose_uses_fsm(sorted_types);
        stree_write_rose_class_diagram(sorted_types);
        stree_write_rose_class_fsm(sorted_types);
    }
    if (c & OPT_VCG)
        stree_write_vcg(sorted_types);
    if (c & OPT_GML)
        stree_write_gml(sorted_types);
    if (c & OPT_DOT)
        stree_write_dot(sorted_types);
    if (c & OPT_DAVINCI)
        stree_write_davinci(sorted_types);
    if (b & OPT_TAGS)
        stree_write_tags_file(sorted_types);
    if (c & OPT_LIMITS)
        stree_write_limits_list(sorted_types);
    if (c & OPT_OOM)
        stree_write_oom_file(sorted_types);
    // No option is tested here, so this call is made in every run that reaches the exports.
    stree_write_offset_program(sorted_types);
}

static void write_database_timed()
{
    flush_all_streams();
    // The time up to this point is booked as output first, so that the reading after the writer
    // charges only the database work to time_database_write.
    time_output += elapsed_ms();
    stree_write_database(sorted_types);
    time_database_write += elapsed_ms();
}

static void browse_hand_off(bool database_written)
{
    bool cplusplus_switched_on = false;
    NameEntry *marker = nametab_find(CPLUSPLUS_MARKER, name_table[hash_name(CPLUSPLUS_MARKER)]);
    // A database browsed on its own may come from a C++ run, which the marker name in the name
    // table tells. C++ mode is then switched on for the session only.
    if (browse_database_only && marker && !(option_word_a & OPT_CPLUSPLUS)) {
        option_word_a |= OPT_CPLUSPLUS;
        cplusplus_switched_on = true;
    }
    time_output += elapsed_ms();
    if (browse_list_requested)
        GuiBrowseList(reinterpret_cast<BrowseItem **>(sorted_types), type_entry_count);
    else
        GuiBrowseTree(reinterpret_cast<BrowseItem **>(sorted_types), type_entry_count);
    time_misc += elapsed_ms();
    // In a browse-only run the driver skipped its own database step, so a requested database is
    // written here. This happens before the C++ bit is taken back, so the writer still sees the
    // mode of the session.
    if ((option_word_a & OPT_WRITE_DATABASE) && !database_written)
        write_database_timed();
    if (cplusplus_switched_on)
        option_word_a &= ~OPT_CPLUSPLUS;
}

void stree_write_reports()
{
    hierarchy_title_written = 0;
    class_tree_title_written = 0;

    for_each_entry(set_name_fields);

    if (!(model_from_database && browse_database_only))
        stree_link_cplusplus_names();

    stats_compute_scan_totals();
    stats_collect_directory_totals();
    src_compute_include_depths();

    // Nothing is exported, stored or browsed for an empty model, but the scan and directory totals
    // above have been computed by then.
    if (type_entry_count == 0) {
        msg_printf("no items found\n");
        return;
    }

    TypeEntry *start_type = nullptr;
    if (option_word_a & OPT_START_TYPE)
        start_type = stree_find_type(start_type_name.c_str());
    stree_fix_kinds();

    free(sorted_types);
    sorted_types = static_cast<TypeEntry **>(mem_calloc(type_entry_count * sizeof(TypeEntry *)));
    uint32_t filled = 0;
    for (unsigned bkt = 0; bkt < MODEL_BUCKETS; ++bkt)
        for (TypeEntry *e = type_table[bkt]; e && filled < type_entry_count; e = e->next) {
            // Each entry needs a definition at this point. Copying the settled kind makes the
            // status of all spellings agree with their shared definition before any report reads
            // it.
            e->status = (e->status & ~STATUS_KIND_KEEP) | e->definition->kind;
            sorted_types[filled++] = e;
        }
    stree_sort_types(sorted_types, stree_compare_name_file_line);

    stree_count_relations(sorted_types);
    stree_fill_derived_lists(sorted_types, type_entry_count);
    stree_compute_inheritance_depth(sorted_types);
    stree_compute_base_depth(sorted_types);
    stree_compute_class_metrics(sorted_types);
    stree_compute_nesting_levels(sorted_types);

    max_nesting_level = 1;
    max_inheritance_depth = 1;
    TypeEntry *deepest = nullptr;
    for (uint32_t i = 0; i < type_entry_count; ++i) {
        TypeDefinition *d = sorted_types[i]->definition;
        // The strict comparison keeps the first entry in name order among equally deep ones. If no
        // level exceeds 1, deepest stays null.
        if (d->nesting_level > max_nesting_level) {
            max_nesting_level = d->nesting_level;
            deepest = sorted_types[i];
        }
        if (d->inheritance_depth > max_inheritance_depth)
            max_inheritance_depth = d->inheritance_depth;
    }
    // "+" as the start type asks for the most deeply nested type, which is known only after the
    // levels are computed. It is used only when the lookup by name found nothing.
    if (!start_type && (option_word_a & OPT_START_TYPE) && start_type_name[0] == '+')
        start_type = deepest;

    bool database_written = false;
    if (!browse_database_only) {
        if (!(option_word_a & OPT_NO_OUTPUT)) {
            write_hierarchy_roots(start_type);
            checked_fprintf(list_stream, "\n");
            flush_all_streams();
            write_list_reports();
        }
        write_file_exports();
        if (option_word_a & OPT_WRITE_DATABASE) {
            write_database_timed();
            database_written = true;
        }
    }

    if (browse_tree_requested || browse_list_requested || browse_database_only)
        browse_hand_off(database_written);

    flush_all_streams();
    // The pointer is cleared along with the memory because the reset and release functions free it
    // again.
    free(sorted_types);
    sorted_types = nullptr;
}
