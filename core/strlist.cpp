// String lists.
#include "core/strlist.h"

#include <cstdlib>
#include <cstring>

#include "core/messages.h"
#include "core/poll.h"

// Keeps texts in singly linked lists whose nodes hold their own copies. Both insert functions
// search for an equal text with strcmp before they allocate, so adding a new text costs a walk of
// the whole list, and a duplicate counts as success.
static StringNode *make_node(const char *text)
{
    StringNode *node = static_cast<StringNode *>(mem_calloc(sizeof(StringNode)));
    node->text = mem_strdup(text ? text : "");
    return node;
}

bool strlist_append_unique(const char *text, StringList *list)
{
    poll_gui_events();
    if (!list)
        return false;
    if (!text)
        text = "";
    // Address of the link to fill: the head itself for an empty list, otherwise the next field of
    // the last node visited, so an empty list needs no case of its own.
    StringNode **tail = list;
    for (StringNode *node = *list; node; node = node->next) {
        if (strcmp(node->text, text) == 0)
            return true;
        tail = &node->next;
    }
    *tail = make_node(text);
    return true;
}

bool strlist_prepend_unique(const char *text, StringList *list)
{
    if (!list)
        return false;
    if (!text)
        text = "";
    if (strlist_contains(*list, text))
        return true;
    StringNode *node = make_node(text);
    node->next = *list;
    *list = node;
    return true;
}

bool strlist_contains(StringList list, const char *text)
{
    if (!text)
        text = "";
    for (StringNode *node = list; node; node = node->next)
        if (strcmp(node->text, text) == 0)
            return true;
    return false;
}

StringNode *strlist_next(StringList list, StringNode *node)
{
    return node ? node->next : list;
}

void strlist_free(StringList *list)
{
    if (!list)
        return;
    StringNode *node = *list;
    while (node) {
        // Read before the node is freed, since its next field is gone afterwards.
        StringNode *next = node->next;
        free(node->text);
        free(node);
        node = next;
    }
    *list = nullptr;
}
