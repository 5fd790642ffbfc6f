// The data-type model: type table, name table and every operation that
// creates, finds, links or merges their records.
#include "stree/model.h"

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "core/files.h"
#include "core/messages.h"
#include "core/poll.h"
#include "core/scanner.h"
#include "stree/settings.h"
#include "core/source.h"
#include "core/utils.h"


// Holds types as named entries in a hash table of chains, where several entries may share one
// counted definition with its members, bases and users. A name goes through stree_intern_type,
// which collapses its spelling, looks it up and, when nothing is found, creates an entry stamped
// with the current source place; aliases and merges point further entries at an existing
// definition. Side indexes keyed by record pointers shorten the walks over chains and lists, so
// they must be told when a definition moves, is shared or is freed. model_reset_state starts a run
// from empty tables, and model_free_state releases the records.
TypeEntry *type_table[MODEL_BUCKETS];
uint32_t type_entry_count;
// Base texts such as "public ns::Base" waiting for their owner; stree_resolve_base_classes takes
// them and leaves the vector empty.
std::vector<std::string> pending_base_names;
// Stands in for an empty type text when a name is interned, so that a table entry has a non-empty
// name. stree_add_member compares against it to notice a member without a type.
const char *placeholder_name = "<possible error?>";
const char *user_defined_dir = "user defined name";
// Upper limit for the numbers that stree_find_anonymous_number accepts; a name with a higher
// number is ignored there.
uint32_t noname_number;

namespace {

// The record of the current path text, remembered for the path it was
// found for (records live for the whole run).
std::string stamp_path;
FileRecord *stamp_file;
// Tells "nothing remembered" apart from a remembered path. Clearing it forces the next
// current_file_record call to look the record up again even if the path text is unchanged.
bool stamp_valid;

// The entries made to share each definition by the operations of this
// module, so that a merge need not walk the whole table. Records set up
// elsewhere (the database reader) are not listed; a merge trusts the list
// only when it accounts for the definition's whole share count.
std::unordered_map<TypeDefinition *, std::vector<TypeEntry *>> sharers;

bool cplusplus_mode()
{
    return (option_word_a & OPT_CPLUSPLUS) != 0;
}

bool starts_with(const char *text, const char *prefix)
{
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

bool ends_with(const std::string &text, char c)
{
    return !text.empty() && text.back() == c;
}

// Every "* *" becomes "**" until none is left.
std::string collapse_star_blanks(const char *name)
{
    std::string text = name ? name : "";
    size_t pos;
    while ((pos = text.find("* *")) != std::string::npos)
        text.erase(pos + 1, 1);
    return text;
}

// Looks the record up only when the path text differs from the remembered one, since each new type
// and redefinition asks for it, usually many times in a row for the same source.
FileRecord *current_file_record()
{
    if (!stamp_valid || stamp_path != src_current_path) {
        stamp_file = file_find_or_add(src_current_path.c_str());
        stamp_path = src_current_path;
        stamp_valid = true;
    }
    return stamp_file;
}

uint32_t current_line()
{
    return src_current ? src_current->line : 0;
}

std::string last_word(const char *text)
{
    const char *blank = strrchr(text, ' ');
    return blank ? std::string(blank + 1) : std::string(text);
}

// Sorted position of every user name in a definition's users list, so that
// adding a user does not walk the whole list.
using UserIndex = std::map<std::string_view, std::pair<TypeUserNode *, TypeUserNode *>>;

// The index refers to the user nodes but doesn't own them, so deleting it touches neither the
// nodes nor the names its keys view. It may therefore go before or after the list itself.
static void free_user_index(TypeDefinition *d)
{
    delete static_cast<UserIndex *>(d->users_index);
    d->users_index = nullptr;
}

// Frees a singly linked list of nodes.
template <typename Node>
static void free_chain(Node *node)
{
    while (node) {
        Node *next = node->next;
        free(node);
        node = next;
    }
}

void anonymous_forget(const TypeDefinition *d);

// Leaves the anonymous lists first, because they are keyed by this address and a later allocation
// could receive the same one and inherit the old listing. The sharers and member_tails maps are
// not touched here: the caller has to erase or clear its entries, as stree_merge_definition and
// model_free_state do.
void free_definition(TypeDefinition *d)
{
    anonymous_forget(d);
    free_user_index(d);
    free_chain(d->members);
    free_chain(d->users);
    free_chain(d->bases);
    free_chain(d->derived);
    free(d);
}

// The last member of each definition and the places of each entry by file
// and line, so that appending does not walk the lists. An entry is checked
// before use: lists built elsewhere are walked once and then indexed.
std::unordered_map<const TypeDefinition *, TypeMember *> member_tails;
// Valid only while tail is the real end of the entry's list. stree_add_definition_place checks
// that and rebuilds both fields from the list if it is not so.
struct PlaceIndex {
    DefinitionPlace *tail = nullptr;
    std::unordered_set<uint64_t> seen;   // file number in the table order | line
};
std::unordered_map<const TypeEntry *, PlaceIndex> place_index;
std::unordered_map<const FileRecord *, uint32_t> place_file_ids;

uint64_t place_key(const FileRecord *file, uint32_t line)
{
    auto [it, added] = place_file_ids.emplace(file, static_cast<uint32_t>(place_file_ids.size()));
    return (static_cast<uint64_t>(it->second) << 32) | line;
}

void forget_list_indexes()
{
    member_tails.clear();
    place_index.clear();
    place_file_ids.clear();
}

// The entries named "<words> NONAME_<n>" by the definition they point to,
// and those definitions by their place (file and line), so that the name of
// an anonymous type met again at its place is found without trying every
// number. A definition is listed at its current place only; an entry that
// moved to another definition is skipped where it no longer belongs.
struct AnonymousOwner {
    // May hold entries that have since moved to another definition; readers must compare the
    // entry's definition before using it.
    std::vector<TypeEntry *> entries;
    // The place under which the definition is listed now, kept as a copy so that the old listing
    // can still be found after the definition's own file and line have changed.
    const FileRecord *file;
    uint32_t line;
};
std::unordered_map<const TypeDefinition *, AnonymousOwner> anonymous_owners;
struct AnonymousPlace {
    const FileRecord *file;
    uint32_t line;
    bool operator==(const AnonymousPlace &o) const { return file == o.file && line == o.line; }
};
struct AnonymousPlaceHash {
    size_t operator()(const AnonymousPlace &p) const
    {
        return std::hash<const void *>()(p.file) * 31 + p.line;
    }
};
std::unordered_map<AnonymousPlace, std::vector<const TypeDefinition *>, AnonymousPlaceHash> anonymous_places;
constexpr const char ANONYMOUS_MARK[] = " NONAME_";

AnonymousPlace anonymous_place(const FileRecord *file, uint32_t line)
{
    return AnonymousPlace{file, line};
}

// Works from the place stored in the owner, not from the definition, whose fields may already hold
// the new place. A place whose list runs empty is removed from the map. The owner record itself
// stays; anonymous_forget erases it.
void anonymous_unlist(const TypeDefinition *d, const AnonymousOwner &owner)
{
    auto at = anonymous_places.find(anonymous_place(owner.file, owner.line));
    if (at == anonymous_places.end())
        return;
    auto &list = at->second;
    list.erase(std::remove(list.begin(), list.end(), d), list.end());
    if (list.empty())
        anonymous_places.erase(at);
}

// A definition whose place changed is listed at its new place.
void anonymous_note_place(const TypeDefinition *d)
{
    auto it = anonymous_owners.find(d);
    if (it == anonymous_owners.end())
        return;
    AnonymousOwner &owner = it->second;
    if (owner.file == d->file && owner.line == d->line)
        return;
    // Has to come before the two assignments below: it finds the old list through owner.file and
    // owner.line, and after overwriting them the definition would stay listed at its former place.
    anonymous_unlist(d, owner);
    owner.file = d->file;
    owner.line = d->line;
    anonymous_places[anonymous_place(d->file, d->line)].push_back(d);
}

void anonymous_forget(const TypeDefinition *d)
{
    auto it = anonymous_owners.find(d);
    if (it == anonymous_owners.end())
        return;
    anonymous_unlist(d, it->second);
    anonymous_owners.erase(it);
}

void forget_anonymous_index()
{
    anonymous_owners.clear();
    anonymous_places.clear();
}

// Lookups by name in the type table: the first entry of each name, and how
// far each chain is indexed; entries are only ever appended to a chain.
struct TypeNameIndex {
    // Keys are views into the entries' own name strings, so a name must not be freed or changed
    // while the index is in use.
    std::unordered_map<std::string_view, TypeEntry *> first;
    TypeEntry *last[MODEL_BUCKETS] = {};
};
TypeNameIndex *type_index;

void forget_type_index()
{
    delete type_index;
    type_index = nullptr;
}

// Indexes the entries appended to the bucket's chain since; an entry not
// named yet is taken at a later call.
void index_bucket(unsigned bucket)
{
    if (!type_index)
        type_index = new TypeNameIndex();
    // A reference into the index, so advancing it records how far the chain has been read. Entries
    // up to here are not visited again.
    TypeEntry *&last = type_index->last[bucket];
    for (TypeEntry *e = last ? last->next : type_table[bucket]; e && e->name; e = e->next) {
        // emplace keeps the entry already present, so when a name occurs twice in a chain (a
        // forced new entry) the earlier one goes on answering lookups.
        type_index->first.emplace(e->name, e);
        last = e;
    }
}

} // namespace

// ---------------------------------------------------------------- run state

void model_reset_state()
{
    forget_type_index();
    // Only the chain heads are dropped here; the records they lead to are not freed. Releasing
    // them is the work of model_free_state.
    for (auto &head : type_table)
        head = nullptr;
    nametab_reset();
    type_entry_count = 0;
    multiple_defined_count = 0;
    noname_number = 0;
    pending_base_names.clear();
    placeholder_name = "<possible error?>";
    // The name table shares the placeholder text, so this has to follow the assignment that
    // restores it.
    nametab_empty_text = placeholder_name;
    user_defined_dir = "user defined name";
    stamp_path.clear();
    stamp_file = nullptr;
    stamp_valid = false;
    sharers.clear();
    forget_list_indexes();
    forget_anonymous_index();
}

void model_free_state()
{
    // A definition is shared by several entries: free each one once.
    std::unordered_set<TypeDefinition *> freed;
    // Goes through the chains rather than the side lists, since the table also holds entries that
    // sharers does not know. Each next pointer is read before the entry is freed.
    for (auto &head : type_table) {
        for (TypeEntry *e = head, *next; e; e = next) {
            poll_gui_events();
            next = e->next;
            if (e->definition && freed.insert(e->definition).second)
                free_definition(e->definition);
            free_chain(e->places);
            free(e->name);
            free(e->plain_name_stripped);
            free(e->stripped_name);
            free(e);
        }
        head = nullptr;
    }
    forget_type_index();
    nametab_free();
    type_entry_count = 0;
    pending_base_names.clear();
    pending_base_names.shrink_to_fit();
    sharers.clear();
    forget_list_indexes();
    forget_anonymous_index();
    stamp_path.clear();
    stamp_file = nullptr;
    stamp_valid = false;
}

// ---------------------------------------------------------------- type table

namespace {

// The first entry of the name in its bucket's chain, through the index.
TypeEntry *find_in_bucket(const char *name, unsigned bucket)
{
    index_bucket(bucket);
    auto found = type_index->first.find(name);
    return found == type_index->first.end() ? nullptr : found->second;
}

} // namespace

// A chain that is the head of the name's own bucket is answered through the index. A chain that
// starts elsewhere, such as in the middle of a bucket, is compared entry by entry, because the
// index knows only the first entry of a name in the whole bucket.
TypeEntry *stree_find_type_in_chain(const char *name, TypeEntry *chain)
{
    poll_gui_events();
    if (chain && name) {
        unsigned bucket = hash_name(name);
        if (chain == type_table[bucket])
            return find_in_bucket(name, bucket);
    }
    for (TypeEntry *e = chain; e; e = e->next)
        if (strcmp(e->name, name) == 0)
            return e;
    return nullptr;
}

TypeEntry *stree_find_type(const char *name)
{
    if (!name)
        return nullptr;
    poll_gui_events();
    return find_in_bucket(name, hash_name(name));
}

// Appends to the end of the chain, which keeps table order equal to creation order and leaves
// older entries first in lookups. The new entry has no name yet; the caller must set it before the
// index can take it up. A null head gives an entry outside the chains, still counted.
TypeEntry *stree_alloc_type_entry(TypeEntry **head)
{
    auto *e = static_cast<TypeEntry *>(mem_calloc(sizeof(TypeEntry)));
    if (head) {
        TypeEntry **link = head;
        // A chain of the table is walked from its last indexed entry.
        if (type_index && head >= type_table && head < type_table + MODEL_BUCKETS && *head) {
            // The last indexed entry may not be the last of the chain, so the walk below continues
            // from it. Without an indexed entry the walk starts at the head.
            if (TypeEntry *last = type_index->last[head - type_table])
                link = &last->next;
        }
        while (*link)
            link = &(*link)->next;
        *link = e;
    }
    ++type_entry_count;
    return e;
}

// Overwrites the definition's place with the current one, then moves its anonymous listing along.
// Code that sets file or line directly must call stree_note_definition_place to get the same
// effect.
void stree_stamp_definition(TypeDefinition *definition)
{
    if (!definition)
        return;
    definition->file = current_file_record();
    definition->line = current_line();
    anonymous_note_place(definition);
}

// Needs the name and the definition to be set already, and does nothing for a name without the
// anonymous mark. A definition met for the first time is listed at its place; a known one is
// relisted if it has moved. Repeated calls for one entry add it once.
void stree_note_type_entry(TypeEntry *entry)
{
    if (!entry || !entry->name || !entry->definition || !std::strstr(entry->name, ANONYMOUS_MARK))
        return;
    const TypeDefinition *d = entry->definition;
    auto [it, added] = anonymous_owners.try_emplace(d);
    AnonymousOwner &owner = it->second;
    if (added) {
        owner.file = d->file;
        owner.line = d->line;
        anonymous_places[anonymous_place(d->file, d->line)].push_back(d);
    } else {
        anonymous_note_place(d);
    }
    if (std::find(owner.entries.begin(), owner.entries.end(), entry) == owner.entries.end())
        owner.entries.push_back(entry);
}

void stree_note_definition_place(TypeDefinition *definition)
{
    if (definition)
        anonymous_note_place(definition);
}

// Returns the lowest usable number at the place, or 0 for none. For the words "struct" with
// "struct NONAME_7" and "struct NONAME_3" both at this file and line and noname_number at 9, the 7
// is taken first and then replaced by 3. With noname_number at 5 the 7 would be passed over.
uint32_t stree_find_anonymous_number(const std::string &words, const FileRecord *file, uint32_t line)
{
    auto at = anonymous_places.find(anonymous_place(file, line));
    if (at == anonymous_places.end())
        return 0;
    uint32_t best = 0;
    std::string head = words + ANONYMOUS_MARK;
    for (const TypeDefinition *d : at->second) {
        // Checks the definition's present place, since the listing is only as recent as the last
        // call that noted it.
        if (d->file != file || d->line != line)
            continue;
        for (TypeEntry *e : anonymous_owners[d].entries) {
            if (e->definition != d || std::strncmp(e->name, head.c_str(), head.size()) != 0)
                continue;
            const char *digits = e->name + head.size();
            char *end = nullptr;
            unsigned long n = std::strtoul(digits, &end, 10);
            // Accepts a plain decimal number without leading zero and with nothing behind it:
            // "NONAME_07" and "NONAME_7 *" both fail. A number not below the best so far is
            // dropped before the costlier name lookup.
            if (digits[0] < '1' || digits[0] > '9' || *end || n > noname_number || (best && n >= best))
                continue;
            // The name stands for the first entry that carries it.
            if (stree_find_type(e->name) == e)
                best = static_cast<uint32_t>(n);
        }
    }
    return best;
}

void stree_stamp_entry(TypeEntry *entry)
{
    if (!entry)
        return;
    entry->file = current_file_record();
    entry->line = current_line();
}

FileRecord *stree_current_file()
{
    return current_file_record();
}

uint32_t stree_current_line()
{
    return current_line();
}

// Adds an entry without looking for one of the same name; stree_intern_type does that search. An
// unresolved kind is derived from the words of the name. The steps are ordered: the name and the
// definition's stamp must be in place before stree_note_type_entry, which reads both.
TypeEntry *stree_new_type(const char *name, uint32_t kind)
{
    TypeEntry *e = stree_alloc_type_entry(&type_table[hash_name(name)]);
    e->name = mem_strdup(name);
    auto *d = static_cast<TypeDefinition *>(mem_calloc(sizeof(TypeDefinition)));
    d->kind = kind == TYPE_UNRESOLVED ? stree_classify_keyword(name, true) : kind;
    d->t_lines = 1;
    d->used = 0;
    d->share_count = 1;
    e->definition = d;
    // Keeps the list of sharers in step with a share count of 1, so that a later merge can rely on
    // the list.
    sharers[d].push_back(e);
    stree_stamp_definition(d);
    stree_stamp_entry(e);
    stree_note_type_entry(e);
    return e;
}

// Drops trailing '*', '&' and blanks and interns what is left, so "const Foo *" also yields an
// entry "const Foo". stree_intern_type calls back here for that shorter name, and the recursion
// ends because nothing more can be removed and the text equals the name.
TypeEntry *stree_intern_unqualified(const char *name, uint32_t kind)
{
    std::string text = name;
    while (!text.empty() && (text.back() == '*' || text.back() == '&' || text.back() == ' '))
        text.pop_back();
    str_trim_collapse(text);
    if (text == name)
        return nullptr;
    return stree_intern_type(text.c_str(), kind);
}

// Finds or creates the entry of a name; "char * *" and "char **" lead to the same one. A found
// entry gets the given kind bits added to those it has. With TYPE_FORCE_NEW the search is skipped
// and a second entry of the name is appended, while lookups by name still return the first.
TypeEntry *stree_intern_type(const char *name, uint32_t kind)
{
    bool force = (kind & TYPE_FORCE_NEW) != 0;
    // The flag is a request to this method, so it must be removed before kind is stored or merged
    // into a definition.
    kind &= ~TYPE_FORCE_NEW;
    std::string text = collapse_star_blanks(name);
    if (text.empty())
        text = placeholder_name;
    unsigned bucket = hash_name(text.c_str());
    TypeEntry *e = nullptr;
    if (type_table[bucket] && !force) {
        poll_gui_events();
        e = find_in_bucket(text.c_str(), bucket);
        if (e)
            e->definition->kind |= kind;
    }
    if (!e)
        e = stree_new_type(text.c_str(), kind);
    if (stree_is_qualifier_name(text.c_str()))
        stree_intern_unqualified(text.c_str(), kind);
    return e;
}

// Creates an entry that borrows the target's definition: the share count, the sharers list and the
// kind bits of that definition grow, but its place stays. Only the entry is stamped with the
// current place. The target must have a definition.
TypeEntry *stree_new_type_alias(const char *name, TypeEntry *target)
{
    TypeEntry *e = stree_alloc_type_entry(&type_table[hash_name(name)]);
    e->name = mem_strdup(name);
    e->status = TYPE_TYPEDEF;
    e->definition = target->definition;
    e->definition->kind |= stree_classify_keyword(name, true);
    e->definition->share_count++;
    sharers[e->definition].push_back(e);
    stree_stamp_entry(e);
    stree_note_type_entry(e);
    return e;
}

// Makes the name stand for the target's type. An unknown name becomes a new alias, and a name
// already sharing the definition is returned as it is. Otherwise the name is merged into the
// target, which stree_merge_definition declines if the name has a body of its own. The returned
// entry therefore doesn't have to share the target's definition.
TypeEntry *stree_intern_type_alias(const char *name, TypeEntry *target)
{
    if (!target)
        return nullptr;
    std::string text = collapse_star_blanks(name);
    if (text.empty())
        text = placeholder_name;
    TypeEntry *found = stree_find_type(text.c_str());
    if (!found)
        return stree_new_type_alias(text.c_str(), target);
    if (found->definition == target->definition)
        return found;
    // A name that already is a typedef of another type is defined once more;
    // the two target types stay apart.
    if (found->typedef_name) {
        stree_note_redefinition(found, found->name);
        return found;
    }
    stree_merge_definition(found, target);
    return found;
}

namespace {

// Position of an entry in table order: bucket, then place in the chain.
std::pair<unsigned, unsigned> table_position(TypeEntry *e)
{
    unsigned bucket = hash_name(e->name);
    unsigned index = 0;
    for (TypeEntry *x = type_table[bucket]; x && x != e; x = x->next)
        ++index;
    return {bucket, index};
}

// The entries other than the target that share d, in table order, when the
// list of sharers accounts for all of them; else false.
bool listed_sharers(TypeDefinition *d, TypeEntry *target, std::vector<TypeEntry *> &out)
{
    auto it = sharers.find(d);
    if (it == sharers.end())
        return false;
    std::vector<TypeEntry *> found;
    for (TypeEntry *e : it->second)
        if (e->definition == d && std::find(found.begin(), found.end(), e) == found.end())
            found.push_back(e);
    // With a share count of 3 and only two entries listed, one came from elsewhere. The list is
    // then not usable, and the caller walks the whole table so that no entry is left pointing at a
    // freed definition.
    if (found.size() != d->share_count)
        return false;
    std::vector<std::pair<std::pair<unsigned, unsigned>, TypeEntry *>> ordered;
    for (TypeEntry *e : found)
        if (e != target)
            ordered.push_back({table_position(e), e});
    std::sort(ordered.begin(), ordered.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    out.clear();
    for (auto &o : ordered)
        out.push_back(o.second);
    return true;
}

} // namespace

// Moves the entries that share entry's definition over to the target's and frees the old one. If
// three entries share the old definition and the target's has a count of 1, that count ends at 4.
// Pointers to the old definition are invalid afterwards, so callers have to read entry->definition
// again.
void stree_merge_definition(TypeEntry *entry, TypeEntry *target)
{
    if (!entry || !target)
        return;
    TypeDefinition *d = entry->definition;
    TypeDefinition *t = target->definition;
    // A definition with a body of its own (an empty one too) is never
    // given up.
    if (!d || !t || d == t || d->members || (d->kind & TYPE_HAS_BODY))
        return;

    // Every entry that shares d, in table order; the first one is handled
    // last and takes the target's place without regard to its typedef flag.
    std::vector<TypeEntry *> moving;
    if (!listed_sharers(d, target, moving)) {
        moving.clear();
        for (unsigned b = 0; b < MODEL_BUCKETS; ++b) {
            for (TypeEntry *e = type_table[b]; e; e = e->next) {
                poll_gui_events();
                if (e != target && e->definition == d)
                    moving.push_back(e);
            }
        }
    } else {
        poll_gui_events();
    }
    if (moving.empty())
        return;
    TypeEntry *first = moving.front();

    for (TypeUserNode *u = d->users, *n; u; u = n) {
        n = u->next;
        // Adds through the target so that the users land sorted and without repeats in its list.
        // The nodes are freed here one by one, and users must then be null or free_definition
        // would free them a second time.
        stree_add_type_user(target, u->user);
        free(u);
    }
    d->users = nullptr;

    std::vector<TypeEntry *> &now_sharing = sharers[t];
    for (size_t i = 1; i < moving.size(); ++i) {
        TypeEntry *e = moving[i];
        e->definition = t;
        stree_note_type_entry(e);
        t->share_count++;
        now_sharing.push_back(e);
        // An entry with a typedef name keeps the place of its own; the others now report the place
        // of the target's definition.
        if (!e->typedef_name) {
            e->file = t->file;
            e->line = t->line;
        }
    }
    t->used |= d->used;
    first->definition = t;
    stree_note_type_entry(first);
    t->share_count++;
    now_sharing.push_back(first);
    first->file = t->file;
    first->line = t->line;
    // The map entries keyed by the old definition go before it is freed, since its address may be
    // handed out again for a new definition.
    sharers.erase(d);
    member_tails.erase(d);
    free_definition(d);
}

// Makes a type reachable by its last word and by keyword plus word: "class API Helper" also gets
// "Helper" and "class Helper". Returns the plain entry, or the tagged one if the plain entry is
// the target itself. Null is returned for an empty name, a name ending in '*' or a null target.
TypeEntry *stree_add_plain_name_alias(const char *name, TypeEntry *target, uint32_t kind)
{
    std::string text = collapse_star_blanks(name);
    if (text.empty() || ends_with(text, '*') || !target)
        return nullptr;
    // Copied into a string of its own, because stree_base_word returns a buffer that its next call
    // overwrites.
    std::string word = stree_base_word(text.c_str());
    TypeEntry *plain = stree_find_type(word.c_str());
    // A name only declared so far ('class Helper;') becomes an alias of the
    // definition that a head with more words gives it ('class API Helper {').
    bool pointer_name = text.find('*') != std::string::npos;
    // Merges a found entry only if it is bare: no members, no body, no typedef name and not yet on
    // the target's definition. A name containing '*' doesn't merge anything, though missing
    // aliases are still created for it below.
    auto adopt = [&](TypeEntry *found) {
        if (found && found != target && !pointer_name && found->definition != target->definition &&
            !found->definition->members && !(found->definition->kind & TYPE_HAS_BODY) &&
            !found->typedef_name)
            stree_merge_definition(found, target);
    };
    adopt(plain);
    if (!plain) {
        plain = stree_intern_type_alias(word.c_str(), target);
        plain->line = target->line;
        // The alias creation marks the entry as a typedef; this short form is just another
        // spelling of the type, so the mark is taken off again.
        plain->status &= ~TYPE_TYPEDEF;
    }
    TypeEntry *tagged = nullptr;
    if (kind & (TYPE_STRUCT | TYPE_UNION | TYPE_ENUM | TYPE_CLASS | TYPE_INTERFACE)) {
        // Kind bits add up over repeated interning, so several can be set at once. The order of
        // the tests decides: struct wins over union, enum and interface, and class is what
        // remains.
        const char *keyword = "class";
        if (kind & TYPE_STRUCT)
            keyword = "struct";
        else if (kind & TYPE_UNION)
            keyword = "union";
        else if (kind & TYPE_ENUM)
            keyword = "enum";
        else if (kind & TYPE_INTERFACE)
            keyword = "interface";
        std::string spelling = std::string(keyword) + " " + word;
        tagged = stree_find_type(spelling.c_str());
        adopt(tagged);
        if (!tagged) {
            tagged = stree_intern_type_alias(spelling.c_str(), target);
            tagged->line = target->line;
        }
    }
    if (plain == target && tagged)
        return tagged;
    return plain;
}

// ---------------------------------------------------------------- members

void stree_add_type_user(TypeEntry *member_type, TypeEntry *user)
{
    if (!member_type || !user || !member_type->definition)
        return;
    TypeDefinition *d = member_type->definition;
    auto *index = static_cast<UserIndex *>(d->users_index);
    if (!index) {
        index = new UserIndex;
        d->users_index = index;
        for (TypeUserNode *u = d->users; u; u = u->next) {
            // Each name maps to the first and last node of its run in the list. The key views the
            // user's name, which must stay allocated and unchanged as long as the index exists.
            auto &slot = (*index)[u->user->name];
            if (!slot.first)
                slot.first = u;
            slot.second = u;
        }
    }
    std::string_view name = user->name;
    auto same = index->find(name);
    if (same != index->end()) {
        for (TypeUserNode *u = same->second.first;; u = u->next) {
            if (u->user == user)
                return;
            if (u == same->second.second)
                break;
        }
    }
    auto *node = static_cast<TypeUserNode *>(mem_calloc(sizeof(TypeUserNode)));
    node->user = user;
    // A name not above the first goes in front; any other goes behind the
    // last user whose name is not greater.
    if (!d->users || strcmp(user->name, d->users->user->name) <= 0) {
        node->next = d->users;
        d->users = node;
        auto &slot = (*index)[name];
        slot.first = node;
        if (!slot.second)
            slot.second = node;
        return;
    }
    // With users B and D, adding C finds D as the first greater name, steps back to B and inserts
    // behind B's last node. Stepping back is possible because the name is above that of the first
    // user, so the index has at least one smaller key.
    TypeUserNode *at = std::prev(index->upper_bound(name))->second.second;
    node->next = at->next;
    at->next = node;
    auto &slot = (*index)[name];
    if (!slot.first)
        slot.first = node;
    slot.second = node;
}

// Appends a member without looking for an equal one; stree_find_or_add_member does that search.
// The type text is completed for constructors and destructors, then interned, marked as used and
// given the owner as a user. Returns null only if the owner or its definition is missing.
TypeMember *stree_add_member(const char *type_text, const char *member_name, TypeEntry *owner,
                             uint32_t access, uint32_t param_count)
{
    if (!owner || !owner->definition)
        return nullptr;
    if (!member_name)
        member_name = "";
    auto *m = static_cast<TypeMember *>(mem_calloc(sizeof(TypeMember)));
    TypeDefinition *owner_definition = owner->definition;
    TypeMember *&tail = member_tails[owner_definition];
    if (!owner_definition->members) {
        owner_definition->members = m;
    } else {
        // The remembered tail is missing for a list built elsewhere and outdated if it has a
        // successor. In both cases the list is walked once to its end; otherwise appending costs
        // the same for a long list as for a short one.
        if (!tail || tail->next)
            for (tail = owner_definition->members; tail->next;)
                tail = tail->next;
        tail->next = m;
    }
    tail = m;

    std::string type = type_text ? type_text : "";
    if (type == "virtual" && member_name[0] == '~') {
        type = "virtual [C++ destructor]";
    } else if ((type.empty() || type == "virtual") && strchr(member_name, '(') &&
               strchr(owner->name, ' ')) {
        const char *fn = member_name[0] == '~' ? member_name + 1 : member_name;
        // Compares the text before '(' with the last word of the owner. In "class Foo", both
        // "Foo()" and "~Foo()" without a type get the type "class Foo", and a virtual "Foo()" gets
        // "virtual class Foo".
        std::string function(fn, strchr(fn, '(') - fn);
        if (function == last_word(owner->name))
            type = type.empty() ? std::string(owner->name) : "virtual " + std::string(owner->name);
    }

    m->name = nametab_intern_text(member_name);
    m->line = current_line();
    m->access = access;
    m->param_count = param_count;

    TypeEntry *t = stree_intern_type(type.c_str(), TYPE_UNRESOLVED);
    // Only an empty text counts as a missing type here; a text that happens to equal the
    // placeholder is kept. The missing type falls back to "int", with a warning if bit 8 of the
    // mask is set.
    if (strcmp(t->name, placeholder_name) == 0 && type.empty()) {
        if (warning_mask & 8)
            msg_warning("identifier '%s' in '%s' lacks type or storage class\n", member_name,
                        owner->name);
        t = stree_intern_type("int", TYPE_UNRESOLVED);
    }
    m->member_type = t;
    t->definition->used = 1;
    stree_add_type_user(t, owner);
    return m;
}

// Matches on the type name alone, so a second member of the same type returns the first one,
// whatever its name, access or parameter count. Use stree_add_member where each member must be
// kept.
TypeMember *stree_find_or_add_member(const char *type_text, const char *member_name,
                                     TypeEntry *owner, uint32_t access, uint32_t param_count)
{
    if (!owner || !owner->definition)
        return nullptr;
    const char *type = type_text ? type_text : "";
    for (TypeMember *m = owner->definition->members; m; m = m->next)
        if (m->member_type && strcmp(m->member_type->name, type) == 0)
            return m;
    return stree_add_member(type_text, member_name, owner, access, param_count);
}

// ---------------------------------------------------------------- bases

void stree_resolve_base_classes(TypeEntry *owner)
{
    std::vector<std::string> texts;
    // Empties the global list before the owner is tested, so texts left by a null owner are
    // dropped and can't be attached to the next class.
    texts.swap(pending_base_names);
    if (!owner)
        return;
    for (const std::string &text : texts) {
        // The access words ("public", "protected", "private", "virtual")
        // stand in front; the rest is the base name, qualified names whole
        // ('public ns::Base'). A base without access word keeps an empty
        // access text.
        std::string access, base = text;
        for (;;) {
            size_t blank = base.find(' ');
            std::string word = base.substr(0, blank);
            if (blank == std::string::npos ||
                (word != "public" && word != "protected" && word != "private" && word != "virtual"))
                break;
            access += access.empty() ? word : " " + word;
            base = base.substr(blank + 1);
        }
        while (!base.empty() && base.back() == ' ')
            base.pop_back();
        if (base.empty())
            continue;
        static const char *const spellings[] = {"class ", "struct ", "interface ", ""};
        std::string chosen;
        for (const char *prefix : spellings) {
            std::string candidate = prefix + base;
            if (stree_find_type(candidate.c_str())) {
                chosen = candidate;
                break;
            }
        }
        // An unknown base is taken for a class; stree_add_base_class then creates its entry.
        if (chosen.empty())
            chosen = "class " + base;
        stree_add_base_class(owner, chosen.c_str(), access.c_str());
    }
}

// Appends a base in order of declaration and creates its type if needed. A base of the same name
// is returned as it stands, with its first access text kept. Names with qualifiers, '*' or '&' are
// refused with null.
BaseClassNode *stree_add_base_class(TypeEntry *owner, const char *base_name, const char *access)
{
    if (!owner || !owner->definition || !base_name)
        return nullptr;
    if (stree_is_qualifier_name(base_name) || stree_is_pointer_or_pseudo_name(base_name))
        return nullptr;
    BaseClassNode **link = &owner->definition->bases;
    for (; *link; link = &(*link)->next)
        if (strcmp((*link)->base->name, base_name) == 0)
            return *link;
    auto *node = static_cast<BaseClassNode *>(mem_calloc(sizeof(BaseClassNode)));
    // An empty access text is stored as it is (not as the placeholder).
    node->access = access && *access ? nametab_intern_text(access) : "";
    uint32_t kind = stree_classify_keyword(base_name, true);
    if (kind == TYPE_UNRESOLVED)
        kind = TYPE_CLASS;
    node->base = stree_intern_type(base_name, kind);
    *link = node;
    return node;
}

// Compares entries by address, unlike the base list, which compares names. Two entries of equal
// name are therefore both listed.
DerivedClassNode *stree_add_derived_class(TypeEntry *base, TypeEntry *derived)
{
    if (!base || !base->definition || !derived)
        return nullptr;
    if (stree_is_qualifier_name(derived->name) || stree_is_pointer_or_pseudo_name(derived->name))
        return nullptr;
    DerivedClassNode **link = &base->definition->derived;
    for (; *link; link = &(*link)->next)
        if ((*link)->entry == derived)
            return *link;
    auto *node = static_cast<DerivedClassNode *>(mem_calloc(sizeof(DerivedClassNode)));
    node->entry = derived;
    *link = node;
    return node;
}

// Builds the reverse of the base lists. Since derived classes are appended, each list follows the
// order of the array passed in. Running it again over the same entries adds nothing, because
// stree_add_derived_class returns an existing node.
void stree_fill_derived_lists(TypeEntry **sorted, uint32_t count)
{
    if (!sorted)
        return;
    for (uint32_t i = 0; i < count; ++i) {
        TypeEntry *e = sorted[i];
        if (!e || !e->definition || !(e->definition->kind & (TYPE_STRUCT | TYPE_CLASS)))
            continue;
        poll_gui_events();
        for (BaseClassNode *b = e->definition->bases; b; b = b->next)
            stree_add_derived_class(b->base, e);
    }
}

// ---------------------------------------------------------------- name table

// ---------------------------------------------------------------- places

bool stree_add_definition_place(TypeEntry *entry, FileRecord *file)
{
    uint32_t line = current_line();
    PlaceIndex &index = place_index[entry];
    // Three signs that the index doesn't fit the list: the list is empty, no tail is known, or
    // nodes were attached behind the tail. The index is then refilled from the list.
    if (!entry->places || !index.tail || index.tail->next) {
        index.seen.clear();
        index.tail = nullptr;
        for (DefinitionPlace *p = entry->places; p; p = p->next) {
            index.seen.insert(place_key(p->file, p->line));
            index.tail = p;
        }
    }
    if (!index.seen.insert(place_key(file, line)).second)
        return true;
    auto *p = static_cast<DefinitionPlace *>(mem_calloc(sizeof(DefinitionPlace)));
    p->file = file;
    p->line = line;
    if (index.tail)
        index.tail->next = p;
    else
        entry->places = p;
    index.tail = p;
    return false;
}

// Counts a further definition of a type at the current place. The definition's own place and
// places already listed are passed over, so a header read twice is not reported twice.
void stree_note_redefinition(TypeEntry *entry, const char *display_name)
{
    if (!entry || !entry->definition)
        return;
    TypeDefinition *d = entry->definition;
    FileRecord *file = current_file_record();
    if (file == d->file && current_line() == d->line)
        return;
    if (stree_add_definition_place(entry, file))
        return;
    if (warning_mask & 1)
        msg_warning("data type '%s' redefinition, first definition in <%s%s, %u>\n",
                    display_name ? display_name : entry->name,
                    d->file && d->file->dir ? d->file->dir : "",
                    d->file && d->file->name ? d->file->name : "", d->line);
    // The flag makes multiple_defined_count grow once per entry, however many further places
    // follow.
    if (!(entry->status & STATUS_MULTIPLE)) {
        entry->status |= STATUS_MULTIPLE;
        ++multiple_defined_count;
    }
    // The first definition counts too, so the first redefinition gives 2 and the next one 3.
    entry->mcnt = entry->mcnt == 0 ? 2 : entry->mcnt + 1;
    if (src_current && src_current->file)
        src_current->file->multi_defs++;
}

// ---------------------------------------------------------------- name tests

bool stree_is_qualifier_name(const char *text)
{
    if (!text)
        return false;
    if (!strcmp(text, "static") || !strcmp(text, "const") || !strcmp(text, "inline") ||
        !strcmp(text, "[enum]"))
        return true;
    if (starts_with(text, "static ") || starts_with(text, "const ") || starts_with(text, "inline "))
        return true;
    if (strstr(text, " static ") || strstr(text, " const ") || strstr(text, " inline "))
        return true;
    if (cplusplus_mode()) {
        if (!strcmp(text, "[C++ constructor]") || !strcmp(text, "[C++ destructor]") ||
            !strcmp(text, "[C++ operator]") || !strcmp(text, "[C++ friend]") ||
            !strcmp(text, "virtual") || !strcmp(text, "friend"))
            return true;
        if (starts_with(text, "virtual ") || starts_with(text, "friend "))
            return true;
        if (strstr(text, " virtual ") || strstr(text, " friend "))
            return true;
    }
    return false;
}

// A '*' or '&' anywhere is enough. stree_add_base_class and stree_add_derived_class use this to
// keep such names out of the class hierarchy.
bool stree_is_pointer_or_pseudo_name(const char *text)
{
    if (!text)
        return false;
    if (!strcmp(text, "static ") || !strcmp(text, "const ") || !strcmp(text, "inline ") ||
        !strcmp(text, "[enum]"))
        return true;
    if (strchr(text, '*') || strchr(text, '&'))
        return true;
    if (cplusplus_mode()) {
        if (!strcmp(text, "[C++ constructor]") || !strcmp(text, "[C++ destructor]") ||
            !strcmp(text, "[C++ operator]") || !strcmp(text, "[C++ friend]") ||
            !strcmp(text, "virtual ") || !strcmp(text, "friend "))
            return true;
    }
    return false;
}

// Tries each segment before a "::" against everything behind it, less a leading '~'. For
// "ns::Foo::~Foo()" the "()" is cut, "ns" against "Foo::~Foo" fails, then "Foo" against "Foo"
// succeeds. "Foo::bar()" finds no match.
bool stree_is_ctor_dtor_name(const char *text)
{
    if (!text || !strstr(text, "::"))
        return false;
    std::string t = text;
    size_t paren = t.find("()");
    if (paren != std::string::npos)
        t.resize(paren);
    size_t segment_start = 0;
    size_t pos = 0;
    while ((pos = t.find("::", pos)) != std::string::npos) {
        std::string segment = t.substr(segment_start, pos - segment_start);
        size_t rest_start = pos + 2;
        if (rest_start < t.size() && t[rest_start] == '~')
            ++rest_start;
        if (!segment.empty() && segment == t.substr(rest_start))
            return true;
        pos += 2;
        segment_start = pos;
    }
    return false;
}

// Returns a static buffer that is valid until the next call, so callers must copy the text to keep
// it. "class API Helper" gives "Helper" and "class Foo<int>" gives "Foo".
const char *stree_base_word(const char *name)
{
    static std::string buffer;
    if (!name) {
        buffer.clear();
        return buffer.c_str();
    }
    const char *lt = strchr(name, '<');
    if (!lt) {
        buffer = last_word(name);
        return buffer.c_str();
    }
    const char *blank = nullptr;
    // Looks for the blank only in front of '<', because template arguments may contain blanks of
    // their own: the last word of "class Map<int, char>" would otherwise be "char>".
    for (const char *p = name; p < lt; ++p)
        if (*p == ' ')
            blank = p;
    if (!blank)
        buffer = name;
    else
        buffer.assign(blank + 1, lt);
    return buffer.c_str();
}

// Edits the caller's buffer and returns it, or null if the length did not change. "static const
// char *" becomes "char".
char *stree_strip_qualifiers(char *text)
{
    if (!text)
        return nullptr;
    size_t before = strlen(text);
    static const char *const qualifiers[] = {"static ", "const ", "virtual ", "friend ", "inline "};
    const char *p = text;
    // Repeats until a whole pass finds nothing, since qualifiers may stand in another order than
    // in the table: in "const static int" the first pass removes "const " and only the second
    // removes "static ".
    for (bool again = true; again;) {
        again = false;
        for (const char *q : qualifiers) {
            if (starts_with(p, q)) {
                p += strlen(q);
                again = true;
            }
        }
    }
    size_t len = strlen(p);
    // Source and target overlap in the same buffer, which memmove allows; the extra byte carries
    // the terminator.
    memmove(text, p, len + 1);
    while (len > 0 && (text[len - 1] == '&' || text[len - 1] == '*' || text[len - 1] == ' '))
        text[--len] = '\0';
    str_trim_collapse(text);
    return strlen(text) == before ? nullptr : text;
}

// "struct Foo" sets both fields to the struct code, while "const struct Foo *" leaves prefix_kind
// at 0 and sets only contained_kind. If several keywords occur, the order of the table decides,
// not their position in the name.
void stree_set_name_kinds(TypeEntry *entry)
{
    if (!entry || !entry->name)
        return;
    static const struct {
        const char *word;
        uint8_t code;
    } kinds[] = {{"class ", NAME_KIND_CLASS},
                 {"struct ", NAME_KIND_STRUCT},
                 {"union ", NAME_KIND_UNION},
                 {"enum ", NAME_KIND_ENUM},
                 {"interface ", NAME_KIND_INTERFACE}};
    entry->prefix_kind = 0;
    entry->contained_kind = 0;
    for (const auto &k : kinds)
        if (starts_with(entry->name, k.word)) {
            entry->prefix_kind = k.code;
            break;
        }
    for (const auto &k : kinds)
        if (strstr(entry->name, k.word)) {
            entry->contained_kind = k.code;
            break;
        }
}

// ---------------------------------------------------------------- seams

void engine_link_names(const char *name1, const char *name2)
{
    if (!name1 || !name2)
        return;
    TypeEntry *first = stree_intern_type(name1, TYPE_UNRESOLVED);
    TypeEntry *alias = stree_intern_type_alias(name2, first);
    if (!alias || !alias->definition)
        return;
    TypeDefinition *d = alias->definition;
    // The directory text of a file record is replaced below, so the remembered record is dropped
    // and the next stamp looks its path up anew.
    stamp_valid = false;
    if (d->file) {
        free(d->file->dir);
        d->file->dir = mem_strdup(user_defined_dir);
    }
    d->line = 0;
    stree_note_definition_place(d);
}

// Looks up the word at the given column and reports the place of the entry, not of its definition;
// for a typedef these can differ. When null is returned, place and line are left unchanged.
TypeEntry *engine_find_definition_at(const char *line_text, unsigned column, std::string &place,
                                     uint32_t &line)
{
    if (!line_text)
        return nullptr;
    std::string word;
    scan_word_at(line_text, column, word);
    if (word.empty())
        return nullptr;
    TypeEntry *e = stree_find_type(word.c_str());
    // In C a tag is not a type name by itself, so a bare "Foo" is tried again as "struct Foo",
    // "union Foo" and "enum Foo", and the first hit is taken.
    if (!e && !cplusplus_mode()) {
        for (const char *prefix : {"struct ", "union ", "enum "}) {
            e = stree_find_type((prefix + word).c_str());
            if (e)
                break;
        }
    }
    if (!e)
        return nullptr;
    place = std::string(e->file && e->file->dir ? e->file->dir : "") +
            (e->file && e->file->name ? e->file->name : "");
    line = e->line;
    return e;
}
