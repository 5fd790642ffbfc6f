// File table and include relations: one FileRecord per source or include file
// of a run, found again by its absolute path, with its
// counters, its include relations and its include hierarchy tree; the
// directory statistics list and the include directory list.
#pragma once
#include <functional>
#include <unordered_set>
#include <cstdint>

#include "core/strlist.h"

struct FileRecord;

// FileRecord flags.
constexpr uint32_t FILE_SCANNED = 1;       // scanned as a top-level source
constexpr uint32_t FILE_INCLUDED = 2;      // included by another file
constexpr uint32_t FILE_NAME_SHARED = 4;   // name shared with a neighbour, or the pseudo file
constexpr uint32_t FILE_LOC_HANDED = 0x10; // a context's code-line count was handed to the file once

// The file with that id (0: none).
FileRecord *file_with_id(uint32_t id);

// The largest inclusion count: counts stop there instead of wrapping.
constexpr uint32_t INCLUDE_COUNT_MAX = 0x7fffffff;

// A file that the owner includes, with the number of inclusions. Every
// top-level file of a large code base has hundreds, kept to the end of the
// run (a whole kernel makes eighteen million), so an owner's relations are
// one array of eight-byte items that ends with a relation to no file (id 0).
// The list of the files that include a file directly is such an array too
// (count and direct unused).
struct IncludeRelation {
    uint32_t file_id;
    uint32_t count : 31;
    uint32_t direct : 1;   // 1 when the owner includes the file directly

    IncludeRelation *next() const
    {
        IncludeRelation *after = const_cast<IncludeRelation *>(this) + 1;
        return after->file_id ? after : nullptr;
    }
    FileRecord *file() const { return file_with_id(file_id); }
};
using IncludedByNode = IncludeRelation;

struct IncludeNode;
// The node at a position in the run's node blocks (0: none), and a node's
// position.
IncludeNode *include_node_at(uint32_t at);
uint32_t include_node_position(const IncludeNode *node);

// One inclusion in a top-level file's include hierarchy. A large code base
// makes tens of millions of them, kept to the end of the run, so they live
// in blocks and name their file by its id and other nodes by their 32-bit
// positions in those blocks.
struct IncludeNode {
    // Set in `below_at` when it names the node's first reading.
    static constexpr uint32_t FIRST_READING = 0x80000000u;

    uint32_t file_id;
    uint32_t number;       // 0 for a record's root node, else 1, 2, 3 ...
    uint32_t next_at;      // next sibling
    uint32_t parent_at;
    // The first child; or, for a header that was not read again, the node
    // of its first reading (with FIRST_READING), whose children stand for
    // this inclusion's children too. A node has one or the other.
    uint32_t below_at;

    FileRecord *file() const { return file_with_id(file_id); }
    IncludeNode *next() const { return include_node_at(next_at); }
    IncludeNode *child() const { return include_node_at(child_at()); }
    IncludeNode *parent() const { return include_node_at(parent_at); }
    IncludeNode *first_reading() const { return include_node_at(first_reading_at()); }
    uint32_t child_at() const { return below_at & FIRST_READING ? 0 : below_at; }
    uint32_t first_reading_at() const { return below_at & FIRST_READING ? below_at & ~FIRST_READING : 0; }
    void set_next(const IncludeNode *node) { next_at = include_node_position(node); }
    void set_child(const IncludeNode *node) { below_at = include_node_position(node); }
    void set_parent(const IncludeNode *node) { parent_at = include_node_position(node); }
    void set_first_reading(const IncludeNode *node)
    {
        uint32_t at = include_node_position(node);
        below_at = at ? at | FIRST_READING : child_at();
    }
};

// Allocated zeroed by file_find_or_add; lives until the end of the run.
struct FileRecord {
    FileRecord *next;
    IncludedByNode *included_by;   // files that include this one directly
    IncludeRelation *includes;
    IncludeNode *tree_node;      // root of the file's include hierarchy
    char *name;                  // name and extension (own copy)
    char *dir;                   // directory with trailing "/" (own copy)
    uint32_t ftime;
    uint32_t size;
    uint32_t comment_bytes;
    uint32_t lines;
    uint32_t loc;
    uint32_t pp_lines;
    uint32_t pp_cond;
    uint32_t item_count;
    uint32_t multi_defs;
    uint32_t flags;
    uint32_t number;             // position in the sorted table, from 1
    uint32_t mark;
    uint32_t id;                 // from 1, in the order files were found
    uint8_t html_linked;
    uint8_t rtf_linked;
    uint64_t total_bytes;        // with the included files (a run can pass 2^32)
    uint64_t total_lines;
    uint32_t included_files;
    uint32_t inclusions;
    uint32_t max_include_depth;
};

// Totals of one directory (filled by the statistics pass).
struct DirectoryStats {
    DirectoryStats *next;
    char *path;
    uint32_t files;
    uint64_t bytes;
    uint64_t total_bytes;
    uint64_t lines;
    uint64_t total_lines;
    uint32_t items;
    uint64_t code_bytes;
    uint64_t loc;
};

extern FileRecord *file_table;
extern DirectoryStats *directory_stats;
// Include directories, each ending in a separator ("" is the current one).
extern StringList include_dirs;
// The owner of new include relations (top-level file) and the file being read.
extern FileRecord *src_top_file;
extern FileRecord *src_current_file;
// Grows with every file that enters a unit (a new relation of the top file).
extern uint64_t src_unit_relations;
// Node under which the next included file is entered; last number given.
extern IncludeNode *current_include_node;
extern uint32_t include_node_counter;
extern uint32_t max_include_depth_all;

// Directory text of the pseudo file that holds the "-D" links.
constexpr const char *FILE_PSEUDO_DIR = "user defined name";

// Polls; makes the path absolute and returns the record of that directory and
// name, appending a new one when there is none. Paths are the same file when
// they are equal byte for byte; a spelling that differs in letter case from
// an existing file is first given the stored case, so it reaches the same
// record.
FileRecord *file_find_or_add(const char *path);
// First record whose name equals the text (exactly, else letter case ignored).
FileRecord *file_find_by_name(const char *name);
// Sets time and size, sorts the table (order 0: name, directory; order 1:
// directory, name; letter case ignored), numbers it from 1 and marks shared
// names.
void file_sort_and_number(int order);
// True when some record has FILE_SCANNED.
bool file_any_scanned();
void file_clear_marks();

// Adds a copy of the directory, with a trailing "/" when it ends in neither
// "/" nor a backslash, at the end (append) or in front (prepend) of
// include_dirs unless an equal text is there. Null or empty is ignored.
void src_append_include_dir(const char *dir);
void src_prepend_include_dir(const char *dir);

// The top file's relation to the file, created (count 0, FILE_INCLUDED set on
// the file) when missing; null for the top file itself.
IncludeRelation *src_add_include_relation(FileRecord *file);
// Adds 1 to the top file's relation to the file; false when there is none.
bool src_count_include(FileRecord *file);
// The owner's relation to the file, or null.
IncludeRelation *src_find_include_relation(FileRecord *owner, FileRecord *file);
// Closes the owner's relations: a top-level file's after its unit is read.
// Its array is cut to its length and its look-up index dropped (made again
// when needed); a relation added later opens it again.
void src_forget_relation_index(const FileRecord *owner);
// Adds 1 to the count of every relation of the record.
void src_bump_include_counts(FileRecord *file);
// Enters a node for the file as last child of current_include_node; null
// when there is no current node.
IncludeNode *src_enter_include_node(FileRecord *file);
// Makes the parent of the current node current (a root stays).
void src_leave_include_node();
// After a unit: every list below a header in the top file's include
// hierarchy that equals one kept before (the same files, each with the same
// list below it) is given back and the kept one stands for it, in the
// hierarchy and in the kept readings. Parents and numbers of the nodes of a
// shared list are those of its first place.
void src_share_include_lists(FileRecord *top);
// Depth-first search of a sibling list for a node number.
IncludeNode *src_find_include_node(IncludeNode *tree, uint32_t number);
// The first child of an inclusion: its own, or those of its first reading
// when the header was not read again.
IncludeNode *src_include_children(const IncludeNode *node);
// The children of a node as one top-level file's tree lists them: a guarded
// header that was not read again there has none once that tree has listed
// it with its children (a compiler sees nothing of it again). `listed` holds
// the files listed so far in the tree.
IncludeNode *src_include_children_once(const IncludeNode *node, std::unordered_set<const FileRecord *> &listed);
// A file's include hierarchy row by row as a compiler reads it: `row(node,
// parent)` for each node of the list and below it, each before its children.
// Rows are numbered 1, 2, 3 ... in that order, the numbers of a hierarchy read
// in full; `parent` is the number of the parent's row (`first_parent` for the
// list given). A header that was not read again brings its first reading's
// children, a guarded one only the first time in the tree.
void src_for_each_include_row(const IncludeNode *list, uint32_t first_parent,
                              const std::function<void(const IncludeNode *, uint32_t)> &row);
// After all files were read: drops relations to files outside a record's
// tree, adds direct relations from the trees, fills included_by.
void src_complete_include_relations();
// Sets max_include_depth of every top-level source and max_include_depth_all.
void src_compute_include_depths();

// Polls; the record of the directory (exact text), appended when new.
DirectoryStats *dirstats_find_or_add(const char *path);
// Sorts directory_stats by path, letter case ignored.
void dirstats_sort();

// Run state: empty table, lists and counters.
void files_reset_state();
// Frees the file table, the directory statistics and include_dirs.
void files_free_state();
