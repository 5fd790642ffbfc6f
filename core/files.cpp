// File table and include relations.
#include "core/files.h"

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/item_blocks.h"
#include "core/messages.h"
#include "core/readings.h"
#include "core/source.h"
#include "core/paths.h"
#include "core/pointer_table.h"
#include "core/poll.h"
#include "core/utils.h"

FileRecord *file_table = nullptr;
DirectoryStats *directory_stats = nullptr;
StringList include_dirs = nullptr;
FileRecord *src_top_file = nullptr;
uint64_t src_unit_relations = 0;
FileRecord *src_current_file = nullptr;
IncludeNode *current_include_node = nullptr;
uint32_t include_node_counter = 0;
uint32_t max_include_depth_all = 0;

// Include nodes live as long as the file table; a large run makes tens of
// millions of them, so they come from blocks of zeroed items, freed with the
// table. A node taken out of a list stays in its block; one given back (a
// node of a list that a shared one stands for) is taken again before a new
// one. Nodes link through their 32-bit positions in the blocks.
namespace {
// A node's position shares a word with the mark of a first reading.
ItemBlocks<IncludeNode> node_blocks(IncludeNode::FIRST_READING - 1);
}  // namespace

static_assert(sizeof(IncludeNode) == 20, "include nodes are kept small: a run holds tens of millions");
static_assert(sizeof(IncludeRelation) == 8, "include relations are kept small: a run holds tens of millions");

IncludeNode *include_node_at(uint32_t at)
{
    return node_blocks.at(at);
}

uint32_t include_node_position(const IncludeNode *node)
{
    return node_blocks.position_of(node);
}

static std::vector<FileRecord *> &files_by_id()
{
    static std::vector<FileRecord *> files{nullptr};
    return files;
}

FileRecord *file_with_id(uint32_t id)
{
    return files_by_id()[id];
}

static IncludeNode *make_node(FileRecord *file, uint32_t number)
{
    IncludeNode *node = node_blocks.take();
    node->file_id = file ? file->id : 0;
    node->number = number;
    return node;
}

// Index of the file table by directory and name. It stays valid while
// records are only appended: a table whose head or last record is not the
// one the index saw (a sort, a table set aside) is indexed again.
namespace {
struct FileIndex {
    std::unordered_map<std::string, FileRecord *> by_path;
    FileRecord *head = nullptr;
    FileRecord *last = nullptr;
};

FileIndex &file_index()
{
    static FileIndex index;
    return index;
}

void forget_file_index()
{
    FileIndex &index = file_index();
    index.by_path.clear();
    index.head = index.last = nullptr;
}

void index_record(FileRecord *record)
{
    FileIndex &index = file_index();
    // The first record of a path wins, as in a walk from the head.
    index.by_path.emplace(std::string(record->dir) + '\0' + record->name, record);
    index.last = record;
}

void check_file_index()
{
    FileIndex &index = file_index();
    if (index.head == file_table && (!index.last || !index.last->next) && (index.last || !file_table))
        return;
    forget_file_index();
    index.head = file_table;
    for (FileRecord *record = file_table; record; record = record->next)
        index_record(record);
}
} // namespace

static FileRecord *find_exact(const std::string &dir, const std::string &name, FileRecord ***tail)
{
    check_file_index();
    FileIndex &index = file_index();
    if (tail)
        *tail = index.last ? &index.last->next : &file_table;
    auto it = index.by_path.find(dir + '\0' + name);
    if (it == index.by_path.end())
        return nullptr;
    FileRecord *record = it->second;
    if (strcmp(record->name, name.c_str()) == 0 && strcmp(record->dir, dir.c_str()) == 0)
        return record;
    // The record was renamed since it was indexed: look the path up by a walk.
    index.by_path.erase(it);
    for (record = file_table; record; record = record->next)
        if (strcmp(record->name, name.c_str()) == 0 && strcmp(record->dir, dir.c_str()) == 0)
            return record;
    return nullptr;
}

static void split_dir_name(const std::string &path, std::string &dir, std::string &name)
{
    size_t slash = path.find_last_of('/');
    dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// Paths are the same file when they are equal byte for byte. A spelling
// whose letter case differs from an existing file is first given the stored
// case, so both spellings reach one record.
FileRecord *file_find_or_add(const char *path)
{
    poll_gui_events();
    std::string absolute;
    path_make_absolute(path ? path : "", absolute);
    std::string dir, name;
    split_dir_name(absolute, dir, name);
    FileRecord **tail = nullptr;
    if (FileRecord *record = find_exact(dir, name, &tail))
        return record;
    std::string stored = absolute;
    if (!name.empty() && path_find_existing(stored) && stored != absolute) {
        split_dir_name(stored, dir, name);
        if (FileRecord *record = find_exact(dir, name, &tail))
            return record;
    }
    FileRecord *record = static_cast<FileRecord *>(mem_calloc(sizeof(FileRecord)));
    run_additions++;
    record->name = mem_strdup(name.c_str());
    record->dir = mem_strdup(dir.c_str());
    if (files_by_id().size() > UINT32_MAX - 1)
        fatal_out_of_memory();
    record->id = static_cast<uint32_t>(files_by_id().size());
    files_by_id().push_back(record);
    record->tree_node = make_node(record, 0);
    *tail = record;
    if (!file_index().head)
        file_index().head = record;
    index_record(record);
    return record;
}

FileRecord *file_find_by_name(const char *name)
{
    if (!name)
        return nullptr;
    for (FileRecord *record = file_table; record; record = record->next)
        if (strcmp(record->name, name) == 0)
            return record;
    for (FileRecord *record = file_table; record; record = record->next)
        if (strcasecmp(record->name, name) == 0)
            return record;
    return nullptr;
}

void file_sort_and_number(int order)
{
    std::vector<FileRecord *> records;
    for (FileRecord *record = file_table; record; record = record->next) {
        records.push_back(record);
        if (!record->name[0])
            continue;
        std::string full = std::string(record->dir) + record->name;
        record->ftime = stat_file_time(full.c_str());
        if (record->size == 0)
            record->size = static_cast<uint32_t>(stat_file_size(full.c_str()));
        if (record->loc > record->lines)
            record->loc = record->lines;
    }
    auto by_name = [](const FileRecord *a, const FileRecord *b) {
        int c = strcasecmp(a->name, b->name);
        return c != 0 ? c < 0 : strcasecmp(a->dir, b->dir) < 0;
    };
    auto by_dir = [](const FileRecord *a, const FileRecord *b) {
        int c = strcasecmp(a->dir, b->dir);
        return c != 0 ? c < 0 : strcasecmp(a->name, b->name) < 0;
    };
    if (order == 1)
        std::stable_sort(records.begin(), records.end(), by_dir);
    else
        std::stable_sort(records.begin(), records.end(), by_name);

    forget_file_index();
    file_table = nullptr;
    FileRecord **tail = &file_table;
    uint32_t number = 0;
    for (FileRecord *record : records) {
        record->number = ++number;
        record->next = nullptr;
        *tail = record;
        tail = &record->next;
    }
    for (size_t i = 0; i < records.size(); i++) {
        FileRecord *record = records[i];
        if (i + 1 < records.size()) {
            FileRecord *next = records[i + 1];
            if (record->name[0] && next->name[0] && strcmp(record->name, next->name) == 0) {
                record->flags |= FILE_NAME_SHARED;
                next->flags |= FILE_NAME_SHARED;
            }
        }
        if (strcmp(record->dir, FILE_PSEUDO_DIR) == 0)
            record->flags |= FILE_NAME_SHARED;
    }
}

bool file_any_scanned()
{
    for (FileRecord *record = file_table; record; record = record->next)
        if (record->flags & FILE_SCANNED)
            return true;
    return false;
}

void file_clear_marks()
{
    for (FileRecord *record = file_table; record; record = record->next)
        record->mark = 0;
}

static std::string include_dir_text(const char *dir)
{
    std::string text(dir);
    if (text.back() != '/' && text.back() != '\\')
        text += '/';
    return text;
}

void src_append_include_dir(const char *dir)
{
    if (!dir || !dir[0])
        return;
    strlist_append_unique(include_dir_text(dir).c_str(), &include_dirs);
    src_forget_include_searches();
}

void src_prepend_include_dir(const char *dir)
{
    if (!dir || !dir[0])
        return;
    strlist_prepend_unique(include_dir_text(dir).c_str(), &include_dirs);
    src_forget_include_searches();
}

// An owner's relations are one array that ends with a relation to no file;
// while relations are added to it, that array is a vector of its own (the
// owner points at its data, and a relation handed out holds until the next
// one is added to the same owner). Closing the list cuts it to its length.
// A long list, open or closed, is indexed by file when it is searched.
namespace {
struct RelationList {
    std::vector<IncludeRelation> open;   // with the end mark; empty when closed
    PointerTable<uint32_t> by_file;      // places, once long
    bool indexed = false;
};

// Lists up to this length are walked.
constexpr size_t RELATION_WALK = 16;

std::unordered_map<const FileRecord *, RelationList> &relation_lists()
{
    static std::unordered_map<const FileRecord *, RelationList> lists;
    return lists;
}

// The list last looked up: nearly every search is of the top-level file's
// relations. Elements of the map stay in place until erased.
const FileRecord *last_owner;
RelationList *last_list;

RelationList *find_list(const FileRecord *owner)
{
    if (owner == last_owner)
        return last_list;
    auto &lists = relation_lists();
    auto it = lists.find(owner);
    if (it == lists.end())
        return nullptr;
    last_owner = owner;
    last_list = &it->second;
    return last_list;
}

void forget_last_list()
{
    last_owner = nullptr;
    last_list = nullptr;
}

size_t relation_count(const IncludeRelation *list)
{
    size_t count = 0;
    if (list)
        while (list[count].file_id)
            count++;
    return count;
}

// An exact copy of the first `count` relations with the end mark, or null.
IncludeRelation *closed_copy(const IncludeRelation *relations, size_t count)
{
    if (!count)
        return nullptr;
    auto *copy = static_cast<IncludeRelation *>(mem_calloc((count + 1) * sizeof(IncludeRelation)));
    std::memcpy(static_cast<void *>(copy), relations, count * sizeof(IncludeRelation));
    return copy;
}

void close_list(FileRecord *owner, RelationList &list)
{
    if (!list.open.empty())
        owner->includes = closed_copy(list.open.data(), list.open.size() - 1);
}

// The place of the owner's relation to the file, or -1.
long find_place(FileRecord *owner, const FileRecord *file)
{
    IncludeRelation *relations = owner->includes;
    if (!relations)
        return -1;
    RelationList *list = find_list(owner);
    if (!list || !list->indexed) {
        size_t count = 0;
        for (; relations[count].file_id && count <= RELATION_WALK; count++)
            if (relations[count].file_id == file->id)
                return static_cast<long>(count);
        if (!relations[count].file_id)
            return -1;
        if (!list)
            list = &relation_lists()[owner];
        list->by_file.clear();
        for (uint32_t at = 0; relations[at].file_id; at++)
            list->by_file.emplace(relations[at].file(), at);
        list->indexed = true;
    }
    const uint32_t *found = list->by_file.find(file);
    return found ? static_cast<long>(*found) : -1;
}
} // namespace

static IncludeRelation *find_relation(FileRecord *owner, FileRecord *file)
{
    long at = find_place(owner, file);
    return at < 0 ? nullptr : &owner->includes[at];
}

static IncludeRelation *add_relation(FileRecord *owner, FileRecord *file)
{
    if (IncludeRelation *relation = find_relation(owner, file))
        return relation;
    RelationList &list = relation_lists()[owner];
    if (list.open.empty()) {
        size_t count = relation_count(owner->includes);
        list.open.assign(owner->includes, owner->includes + count);
        list.open.push_back(IncludeRelation{});
        std::free(owner->includes);
    }
    uint32_t at = static_cast<uint32_t>(list.open.size() - 1);
    list.open.back() = IncludeRelation{};
    list.open.back().file_id = file->id;
    list.open.push_back(IncludeRelation{});
    owner->includes = list.open.data();
    run_additions++;
    if (list.indexed)
        list.by_file.emplace(file, at);
    return &list.open[at];
}

IncludeRelation *src_add_include_relation(FileRecord *file)
{
    if (!file || !src_top_file || file == src_top_file)
        return nullptr;
    IncludeRelation *relation = find_relation(src_top_file, file);
    if (relation)
        return relation;
    relation = add_relation(src_top_file, file);
    src_unit_relations++;
    file->flags |= FILE_INCLUDED;
    return relation;
}

namespace {

// An inclusion count stops at its largest value instead of wrapping, as the
// sums of replayed readings do, so a header read and one replayed count alike.
void count_once_more(IncludeRelation *relation)
{
    if (relation->count != INCLUDE_COUNT_MAX)
        relation->count++;
}

}  // namespace

bool src_count_include(FileRecord *file)
{
    if (!src_top_file || !file || file == src_top_file)
        return false;
    IncludeRelation *relation = find_relation(src_top_file, file);
    if (!relation)
        return false;
    count_once_more(relation);
    return true;
}

void src_forget_relation_index(const FileRecord *owner)
{
    auto &lists = relation_lists();
    auto it = lists.find(owner);
    if (it == lists.end())
        return;
    close_list(const_cast<FileRecord *>(owner), it->second);
    forget_last_list();
    lists.erase(it);
}

// Closes every owner's relations.
static void close_relation_lists()
{
    auto &lists = relation_lists();
    for (auto &[owner, list] : lists)
        close_list(const_cast<FileRecord *>(owner), list);
    forget_last_list();
    lists.clear();
}

IncludeRelation *src_find_include_relation(FileRecord *owner, FileRecord *file)
{
    return owner && file ? find_relation(owner, file) : nullptr;
}

void src_bump_include_counts(FileRecord *file)
{
    if (!file)
        return;
    for (IncludeRelation *r = file->includes; r; r = r->next())
        count_once_more(r);
}

IncludeNode *src_enter_include_node(FileRecord *file)
{
    if (!current_include_node)
        return nullptr;
    IncludeNode *node = make_node(file, ++include_node_counter);
    node->set_parent(current_include_node);
    IncludeNode *last = current_include_node->child();
    if (!last) {
        current_include_node->set_child(node);
    } else {
        while (last->next())
            last = last->next();
        last->set_next(node);
    }
    current_include_node = node;
    return node;
}

void src_leave_include_node()
{
    if (current_include_node && current_include_node->parent())
        current_include_node = current_include_node->parent();
}

// Include lists shared between units. Most headers include the same files
// in unit after unit, so a list below a header whose files each have the
// same list below them as one kept before is given back and the kept one
// stands for it. Lists are known by the positions of their first nodes and
// found again through a table of those positions with their hashes.
namespace {
struct SharedLists {
    // Open addressing: (position of the first node, hash), position 0 free.
    std::vector<std::pair<uint32_t, uint32_t>> slots;
    size_t used = 0;
};
SharedLists shared_lists;

// What a node of a list shows to the tree's walks: its file, whether its
// children are its own or those of its first reading, and their list.
struct NodeShape {
    uint32_t file_id;
    uint32_t kind;
    uint32_t list;
    bool operator==(const NodeShape &) const = default;
};

NodeShape node_shape(const IncludeNode *node)
{
    if (node->child_at())
        return NodeShape{node->file_id, 1, node->child_at()};
    if (node->first_reading_at())
        return NodeShape{node->file_id, 2, node->first_reading()->child_at()};
    return NodeShape{node->file_id, 0, 0};
}

uint64_t list_hash(const IncludeNode *list)
{
    uint64_t hash = 0x9e3779b97f4a7c15ULL;
    for (const IncludeNode *node = list; node; node = node->next()) {
        NodeShape shape = node_shape(node);
        for (uint32_t v : {shape.file_id, shape.kind, shape.list}) {
            hash ^= v;
            hash *= 0xff51afd7ed558ccdULL;
            hash ^= hash >> 32;
        }
    }
    return hash;
}

bool same_lists(const IncludeNode *a, const IncludeNode *b)
{
    for (; a && b; a = a->next(), b = b->next())
        if (!(node_shape(a) == node_shape(b)))
            return false;
    return !a && !b;
}

void grow_shared_lists()
{
    std::vector<std::pair<uint32_t, uint32_t>> old = std::move(shared_lists.slots);
    shared_lists.slots.assign(old.empty() ? 1024 : old.size() * 2, {0, 0});
    size_t mask = shared_lists.slots.size() - 1;
    for (const auto &slot : old) {
        if (!slot.first)
            continue;
        size_t at = slot.second & mask;
        while (shared_lists.slots[at].first)
            at = (at + 1) & mask;
        shared_lists.slots[at] = slot;
    }
}

// The kept list equal to the list, which is kept when there is none.
uint32_t kept_list(IncludeNode *list)
{
    if ((shared_lists.used + 1) * 4 > shared_lists.slots.size() * 3)
        grow_shared_lists();
    uint32_t hash = static_cast<uint32_t>(list_hash(list));
    size_t mask = shared_lists.slots.size() - 1;
    size_t at = hash & mask;
    for (; shared_lists.slots[at].first; at = (at + 1) & mask) {
        const auto &slot = shared_lists.slots[at];
        if (slot.second == hash && same_lists(include_node_at(slot.first), list))
            return slot.first;
    }
    uint32_t position = include_node_position(list);
    shared_lists.slots[at] = {position, hash};
    shared_lists.used++;
    return position;
}

// Shares the lists below the nodes of the list, deepest first. The nodes
// given back stay readable until the unit's lists are all shared: a later
// node's first reading may be one of them.
void share_lists_below(IncludeNode *list, std::unordered_map<IncludeNode *, IncludeNode *> &moved,
                       std::vector<IncludeNode *> &visited)
{
    for (IncludeNode *node = list; node; node = node->next()) {
        visited.push_back(node);
        IncludeNode *children = node->child();
        if (!children)
            continue;
        share_lists_below(children, moved, visited);
        uint32_t kept = kept_list(children);
        if (kept == node->child_at())
            continue;
        IncludeNode *same = include_node_at(kept);
        for (IncludeNode *given = children; given; given = given->next(), same = same->next())
            moved[given] = same;
        node->below_at = kept;
    }
}
}  // namespace

void src_share_include_lists(FileRecord *top)
{
    if (!top || !top->tree_node)
        return;
    std::unordered_map<IncludeNode *, IncludeNode *> moved;
    std::vector<IncludeNode *> visited;
    share_lists_below(top->tree_node->child(), moved, visited);
    if (moved.empty())
        return;
    auto stand_in = [&moved](IncludeNode *node) {
        auto found = moved.find(node);
        return found == moved.end() ? node : found->second;
    };
    for (IncludeNode *node : visited)
        if (!moved.count(node) && node->first_reading_at())
            node->set_first_reading(stand_in(node->first_reading()));
    readings_move_include_nodes(stand_in);
    for (IncludeNode *node : visited)
        if (moved.count(node))
            node_blocks.give_back(node);
}

IncludeNode *src_find_include_node(IncludeNode *tree, uint32_t number)
{
    for (IncludeNode *node = tree; node; node = node->next()) {
        if (node->number == number)
            return node;
        if (IncludeNode *found = src_find_include_node(node->child(), number))
            return found;
    }
    return nullptr;
}

IncludeNode *src_include_children(const IncludeNode *node)
{
    if (!node)
        return nullptr;
    if (node->child() || !node->first_reading())
        return node->child();
    return node->first_reading()->child();
}

IncludeNode *src_include_children_once(const IncludeNode *node, std::unordered_set<const FileRecord *> &listed)
{
    if (!node)
        return nullptr;
    if (node->child() || !node->first_reading()) {
        if (node->child() && node->file())
            listed.insert(node->file());
        return node->child();
    }
    if (node->file() && readings_header_guard(node->file()) && !listed.insert(node->file()).second)
        return nullptr;
    return node->first_reading()->child();
}

static void include_rows(const IncludeNode *node, uint32_t parent, uint32_t &counter,
                         std::unordered_set<const FileRecord *> &listed,
                         const std::function<void(const IncludeNode *, uint32_t)> &row)
{
    for (; node; node = node->next()) {
        row(node, parent);
        uint32_t number = ++counter;
        if (const IncludeNode *children = src_include_children_once(node, listed))
            include_rows(children, number, counter, listed, row);
    }
}

void src_for_each_include_row(const IncludeNode *list, uint32_t first_parent,
                              const std::function<void(const IncludeNode *, uint32_t)> &row)
{
    uint32_t counter = 0;
    std::unordered_set<const FileRecord *> listed;
    include_rows(list, first_parent, counter, listed, row);
}

// The files that occur in the tree, the children of headers that were not
// read again included (each shared subtree is walked once). Called for every
// top-level file: the tables are scratch ones, kept from one call to the next.
static void files_in_tree(IncludeNode *tree, PointerTable<char> &files)
{
    static PointerTable<char> searched;
    static std::vector<IncludeNode *> pending;
    searched.clear();
    pending.clear();
    files.clear();
    if (tree)
        pending.push_back(tree);
    while (!pending.empty()) {
        IncludeNode *node = pending.back();
        pending.pop_back();
        if (node->next())
            pending.push_back(node->next());
        files.insert(node->file());
        if (node->child())
            pending.push_back(node->child());
        else if (node->first_reading() && node->first_reading()->child() && searched.insert(node->first_reading()))
            pending.push_back(node->first_reading()->child());
    }
}

static void add_direct_relations(FileRecord *owner, IncludeNode *children)
{
    for (IncludeNode *child = children; child; child = child->next()) {
        if (child->file() && child->file() != owner) {
            add_relation(owner, child->file())->direct = 1;
            add_direct_relations(child->file(), child->child());
        }
    }
}

void src_complete_include_relations()
{
    close_relation_lists();
    for (FileRecord *record = file_table; record; record = record->next) {
        poll_gui_events();
        if (!record->includes)
            continue;
        static PointerTable<char> in_tree;
        files_in_tree(record->tree_node, in_tree);
        IncludeRelation *relations = record->includes;
        size_t kept = 0, count = 0;
        for (; relations[count].file_id; count++)
            if (in_tree.contains(relations[count].file()))
                relations[kept++] = relations[count];
        if (kept < count) {
            record->includes = closed_copy(relations, kept);
            std::free(relations);
        }
    }
    for (FileRecord *record = file_table; record; record = record->next) {
        poll_gui_events();
        if (record->tree_node)
            add_direct_relations(record, record->tree_node->child());
        // A top-level file's index holds its whole include closure; kept for
        // every file it would outweigh the relations themselves.
        src_forget_relation_index(record);
    }
    close_relation_lists();
    // A header included directly by thousands of files: the files already
    // in its list are kept aside instead of walking the list at every
    // addition.
    struct IncludedBy {
        std::vector<IncludedByNode> by;
        std::unordered_set<const FileRecord *> files;
    };
    std::unordered_map<FileRecord *, IncludedBy> lists;
    for (FileRecord *record = file_table; record; record = record->next) {
        poll_gui_events();
        for (IncludeRelation *relation = record->includes; relation; relation = relation->next()) {
            if (!relation->direct)
                continue;
            FileRecord *file = relation->file();
            auto [at, added] = lists.try_emplace(file);
            IncludedBy &list = at->second;
            if (added) {
                for (IncludedByNode *by = file->included_by; by; by = by->next()) {
                    list.files.insert(by->file());
                    list.by.push_back(*by);
                }
            }
            if (list.files.insert(record).second) {
                IncludedByNode by{};
                by.file_id = record->id;
                list.by.push_back(by);
            }
        }
    }
    for (auto &[file, list] : lists) {
        std::free(file->included_by);
        file->included_by = closed_copy(list.by.data(), list.by.size());
    }
}

// Levels below a node: 0 without children, else 1 + the deepest child. The
// children of a header that was not read again are those of its first
// reading; each node is measured once, for all the units that share it.
static uint32_t node_height(const IncludeNode *node, PointerTable<uint32_t> &known)
{
    const IncludeNode *children = src_include_children(node);
    if (!children)
        return 0;
    const IncludeNode *owner = node->child() ? node : node->first_reading();
    if (const uint32_t *height = known.find(owner))
        return *height;
    uint32_t deepest = 0;
    for (const IncludeNode *child = children; child; child = child->next())
        deepest = std::max(deepest, node_height(child, known));
    known.emplace(owner, deepest + 1);
    return deepest + 1;
}

static void measure_depth(IncludeNode *list, uint32_t level, uint32_t &maximum, PointerTable<uint32_t> &known)
{
    for (IncludeNode *node = list; node; node = node->next())
        maximum = std::max(maximum, level + node_height(node, known));
}

void src_compute_include_depths()
{
    PointerTable<uint32_t> known;
    max_include_depth_all = 0;
    for (FileRecord *record = file_table; record; record = record->next) {
        poll_gui_events();
        record->max_include_depth = 0;
        if (!(record->flags & FILE_SCANNED) || (record->flags & FILE_INCLUDED))
            continue;
        if (!record->tree_node || !record->tree_node->child())
            continue;
        uint32_t maximum = 0;
        measure_depth(record->tree_node->child(), 0, maximum, known);
        record->max_include_depth = maximum;
        if (maximum > max_include_depth_all)
            max_include_depth_all = maximum;
    }
}

DirectoryStats *dirstats_find_or_add(const char *path)
{
    poll_gui_events();
    if (!path)
        path = "";
    // Indexed by path while records are only appended (as the file table).
    static std::unordered_map<std::string, DirectoryStats *> by_path;
    static DirectoryStats *head, *last;
    if (head != directory_stats || (last && last->next) || (!last && directory_stats)) {
        by_path.clear();
        head = directory_stats;
        last = nullptr;
        for (DirectoryStats *stats = directory_stats; stats; stats = stats->next) {
            by_path.emplace(stats->path, stats);
            last = stats;
        }
    }
    auto found = by_path.find(path);
    if (found != by_path.end())
        return found->second;
    DirectoryStats *stats = static_cast<DirectoryStats *>(mem_calloc(sizeof(DirectoryStats)));
    stats->path = mem_strdup(path);
    (last ? last->next : directory_stats) = stats;
    if (!head)
        head = stats;
    last = stats;
    by_path.emplace(stats->path, stats);
    return stats;
}

void dirstats_sort()
{
    std::vector<DirectoryStats *> all;
    for (DirectoryStats *stats = directory_stats; stats; stats = stats->next)
        all.push_back(stats);
    std::stable_sort(all.begin(), all.end(), [](const DirectoryStats *a, const DirectoryStats *b) {
        return strcasecmp(a->path, b->path) < 0;
    });
    directory_stats = nullptr;
    DirectoryStats **tail = &directory_stats;
    for (DirectoryStats *stats : all) {
        stats->next = nullptr;
        *tail = stats;
        tail = &stats->next;
    }
}

void files_reset_state()
{
    files_free_state();
}

void files_free_state()
{
    close_relation_lists();
    FileRecord *record = file_table;
    while (record) {
        FileRecord *next = record->next;
        free(record->includes);
        free(record->included_by);
        free(record->name);
        free(record->dir);
        free(record);
        record = next;
    }
    file_table = nullptr;
    files_by_id().resize(1);
    src_forget_include_searches();
    node_blocks.free_all();
    shared_lists = SharedLists{};
    forget_file_index();
    DirectoryStats *stats = directory_stats;
    while (stats) {
        DirectoryStats *next = stats->next;
        free(stats->path);
        free(stats);
        stats = next;
    }
    directory_stats = nullptr;
    strlist_free(&include_dirs);
    paths_free_state();
    src_top_file = nullptr;
    src_current_file = nullptr;
    current_include_node = nullptr;
    include_node_counter = 0;
    max_include_depth_all = 0;
}
