graph [
id 0
graphics [
]
directed 1
node [
id 1
label "Chain\
Chain *next\
PLACE spot\
class Scene *owner"
graphics [
x 100.0000
y 100.000
w 50.0000
h 16.0000
type "rectangle"
]
]
node [
id 2
label "char"
graphics [
x 100.0000
y 100.000
w 50.0000
h 16.0000
type "rectangle"
]
]
node [
id 3
label "Circle\
int radius"
graphics [
x 100.0000
y 100.000
w 50.0000
h 16.0000
type "rectangle"
]
]
node [
id 4
label "class Polygon\
POINT *corners\
char *label\
Polygon *next"
graphics [
x 100.0000
y 100.000
w 50.0000
h 16.0000
type "rectangle"
]
]
node [
id 5
label "class Scene\
Circle sun\
Polygon ground\
Chain *links"
graphics [
x 100.0000
y 100.000
w 50.0000
h 16.0000
type "rectangle"
]
]
node [
id 6
label "class Shape\
virtual void Draw()\
Point origin\
Point centre"
graphics [
x 100.0000
y 100.000
w 50.0000
h 16.0000
type "rectangle"
]
]
node [
id 7
label "int"
graphics [
x 100.0000
y 100.000
w 50.0000
h 16.0000
type "rectangle"
]
]
node [
id 8
label "PLACE\
int x\
int y"
graphics [
x 100.0000
y 100.000
w 50.0000
h 16.0000
type "rectangle"
]
]
edge [
source 1
target 1
graphics [
x 100.000
y 100.000
w 0.00000
h 0.00000
type "line"
fill "#000000"
arrow "last"
Line [
point [
x 100.000
y 100.0000
]
point [
x 100.000
y 100.0000
]
]
]
]
edge [
source 1
target 8
graphics [
x 100.000
y 100.000
w 0.00000
h 0.00000
type "line"
fill "#000000"
arrow "last"
Line [
point [
x 100.000
y 100.0000
]
point [
x 100.000
y 100.0000
]
]
]
]
edge [
source 1
target 5
graphics [
x 100.000
y 100.000
w 0.00000
h 0.00000
type "line"
fill "#000000"
arrow "last"
Line [
point [
x 100.000
y 100.0000
]
point [
x 100.000
y 100.0000
]
]
]
]
edge [
source 3
target 7
graphics [
x 100.000
y 100.000
w 0.00000
h 0.00000
type "line"
fill "#000000"
arrow "last"
Line [
point [
x 100.000
y 100.0000
]
point [
x 100.000
y 100.0000
]
]
]
]
edge [
source 4
target 8
graphics [
x 100.000
y 100.000
w 0.00000
h 0.00000
type "line"
fill "#000000"
arrow "last"
Line [
point [
x 100.000
y 100.0000
]
point [
x 100.000
y 100.0000
]
]
]
]
edge [
source 4
target 2
graphics [
x 100.000
y 100.000
w 0.00000
h 0.00000
type "line"
fill "#000000"
arrow "last"
Line [
point [
x 100.000
y 100.0000
]
point [
x 100.000
y 100.0000
]
]
]
]
edge [
source 4
target 4
graphics [
x 100.000
y 100.000
w 0.00000
h 0.00000
type "line"
fill "#000000"
arrow "last"
Line [
point [
x 100.000
y 100.0000
]
point [
x 100.000
y 100.0000
]
]
]
]
edge [
source 5
target 3
graphics [
x 100.000
y 100.000
w 0.00000
h 0.00000
type "line"
fill "#000000"
arrow "last"
Line [
point [
x 100.000
y 100.0000
]
point [
x 100.000
y 100.0000
]
]
]
]
edge [
source 5
target 4
graphics [
x 100.000
y 100.000
w 0.00000
h 0.00000
type "line"
fill "#000000"
arrow "last"
Line [
point [
x 100.000
y 100.0000
]
point [
x 100.000
y 100.0000
]
]
]
]
edge [
source 5
target 1
graphics [
x 100.000
y 100.000
w 0.00000
h 0.00000
type "line"
fill "#000000"
arrow "last"
Line [
point [
x 100.000
y 100.0000
]
point [
x 100.000
y 100.0000
]
]
]
]
edge [
source 6
target 8
graphics [
x 100.000
y 100.000
w 0.00000
h 0.00000
type "line"
fill "#000000"
arrow "last"
Line [
point [
x 100.000
y 100.0000
]
point [
x 100.000
y 100.0000
]
]
]
]
edge [
source 8
target 7
graphics [
x 100.000
y 100.000
w 0.00000
h 0.00000
type "line"
fill "#000000"
arrow "last"
Line [
point [
x 100.000
y 100.0000
]
point [
x 100.000
y 100.0000
]
]
]
]
]
