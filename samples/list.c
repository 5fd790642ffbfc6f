/* List operations. */
#include "list.h"

struct iterator {
    NODE *at;
    struct list *owner;
};

void list_push(struct list *l, struct shape *s)
{
    NODE *n = node_alloc(sizeof *n);
    n->item = s;
    /* Must come before the head is replaced, or the rest of the list is lost. */
    n->next = l->head;
    l->head = n;
    l->count++;
}
