// String lists: ordered sets of copied texts (option lists, include
// directories, list-file entries, file arguments, names given by options).
#pragma once

// One text of a list. Nodes and texts are allocated with mem_calloc and
// mem_strdup and owned by the list.
struct StringNode {
    StringNode *next;
    char *text;
};

// A list is the pointer to its first node; null is the empty list.
typedef StringNode *StringList;

// Polls the window events first (may end the run). False only for a null
// head address. Appends a copy of the text at the tail unless an equal text
// (exact comparison) is already there.
bool strlist_append_unique(const char *text, StringList *list);
// The same without polling, putting the new node in front.
bool strlist_prepend_unique(const char *text, StringList *list);
// True when a node holds an equal text.
bool strlist_contains(StringList list, const char *text);
// The node after the given one; given null, the head.
StringNode *strlist_next(StringList list, StringNode *node);
// Frees every node and its text and sets the head to null.
void strlist_free(StringList *list);
