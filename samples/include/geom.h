/* Geometry types shared by the sample modules. */
#ifndef GEOM_H
#define GEOM_H

typedef struct point {
    int x;
    int y;
} POINT, *PPOINT;

typedef enum color { RED, GREEN, BLUE } COLOR;

struct rect {
    POINT top_left;
    POINT bottom_right;
    COLOR fill;
};

union value {
    int i;
    double d;
    struct point p;
};

#endif
