/* Shapes: a tagged union over the geometry types. */
#include "geom.h"
#include "list.h"

struct shape {
    /* Tells which member of u holds the data; set it together with that member and test it before
       reading u. */
    enum { CIRCLE, BOX } kind;
    union {
        struct { POINT centre; int radius; } circle;
        struct rect box;
    } u;
    unsigned visible : 1;
    unsigned selected : 1;
};

static struct list all_shapes;

struct shape *shape_new_box(struct rect r)
{
    struct shape *s = shape_alloc(sizeof *s);
    s->kind = BOX;
    s->u.box = r;
    return s;
}
