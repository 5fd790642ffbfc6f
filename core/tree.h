// Tree machinery shared by every tree writer of the main text list (data
// structure hierarchies, nesting list, inheritance trees, include tree): the
// level table, the text indentation and the ancestor path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct TypeEntry;

// One level of a tree being written: the column of its branch glyph
// (0-based column of the line) and whether further siblings follow.
struct TreeLevel {
    int32_t column;
    int32_t open;
};

// The level table. Indexing grows it, so a tree of any depth fits.
struct TreeLevelTable {
    std::vector<TreeLevel> levels;
    TreeLevel &operator[](size_t i)
    {
        if (i >= levels.size())
            levels.resize(i + 1, TreeLevel{0, 0});
        return levels[i];
    }
    void clear() { levels.clear(); }
};

extern TreeLevelTable tree_levels;
// Level of the node being written; 0 is the root level.
extern int32_t tree_depth;

// Starts a new line of the tree in the main text list (list_stream): "\n",
// then for levels 0..d blanks up to the level's column and the vertical
// glyph of an open level (a blank for a closed one). With full set the glyph
// of level d itself is left out (the caller writes the branch there); with
// full clear d drops to the last open level (a connector line). Returns the
// column reached.
int write_tree_indent(bool full);

// Node of a doubly linked list of type entries (the ancestor path).
struct DListNode {
    DListNode *next;
    DListNode *previous;
    TypeEntry *value;
};

// Makes a node for the value and links it behind the tail (or makes it the
// head of an empty list); it becomes the tail.
void dlist_append(TypeEntry *value, DListNode **head, DListNode **tail);
// Frees every node behind the given one and clears its next; the given node
// itself is left to the caller. A null node does nothing.
void dlist_free(DListNode *first);
// True when no node from the given one on (following next when forward,
// previous otherwise) holds the value; true for a null node.
bool dlist_lacks(TypeEntry *value, DListNode *node, bool forward);

// Run state: empty level table, depth 0.
void tree_reset_state();
void tree_free_state();
