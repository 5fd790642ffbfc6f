// Tree machinery of the text-list tree writers.
#include "core/tree.h"

#include <cstdlib>

#include "core/frames.h"
#include "core/messages.h"
#include "core/poll.h"

// Draws the indentation of text trees and keeps the ancestor path as a doubly linked list. The
// tree writers set tree_depth and the levels first; write_tree_indent only reads them to build a
// line.
TreeLevelTable tree_levels;
int32_t tree_depth = 0;

int write_tree_indent(bool full)
{
    poll_gui_events();
    int32_t d = tree_depth;
    if (!full)
        while (d > 0 && !tree_levels[d].open)
            d--;
    std::string line = "\n";
    int column = 0;
    // With columns 2 and 5, level 0 open, depth 1 and full set, the line gets two blanks, the
    // glyph and two more blanks, and 5 is returned.
    for (int32_t i = 0; i <= d; i++) {
        TreeLevel &level = tree_levels[i];
        while (column < level.column) {
            line += ' ';
            column++;
        }
        if (full && i == d)
            break;
        line += level.open ? calltree_chars[1] : " ";
        column++;
    }
    if (list_stream)
        checked_fputs(line.c_str(), list_stream);
    return column;
}

void dlist_append(TypeEntry *value, DListNode **head, DListNode **tail)
{
    DListNode *node = static_cast<DListNode *>(mem_calloc(sizeof(DListNode)));
    node->value = value;
    if (!*head) {
        *head = node;
    } else {
        node->previous = *tail;
        (*tail)->next = node;
    }
    *tail = node;
}

void dlist_free(DListNode *first)
{
    // The caller must move its own tail back to the given node, as later nodes are gone.
    if (!first)
        return;
    DListNode *node = first->next;
    while (node) {
        DListNode *next = node->next;
        free(node);
        node = next;
    }
    first->next = nullptr;
}

bool dlist_lacks(TypeEntry *value, DListNode *node, bool forward)
{
    for (; node; node = forward ? node->next : node->previous)
        if (node->value == value)
            return false;
    return true;
}

void tree_reset_state()
{
    tree_levels.clear();
    tree_depth = 0;
}

void tree_free_state()
{
    // Replacing the vector gives up its storage, which clear() would keep for reuse.
    tree_levels.levels = std::vector<TreeLevel>();
    tree_depth = 0;
}
