/* A singly linked list of shapes. */
#ifndef LIST_H
#define LIST_H
#include "geom.h"

struct shape;

typedef struct node {
    struct node *next;
    struct shape *item;
} NODE;

struct list {
    NODE *head;
    unsigned count;
    void (*destroy)(struct shape *);
};

#endif
