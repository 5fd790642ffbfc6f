graph [
id 0
graphics [
]
directed 1
node [
id 1
label "Holder
<odd&quot;name.h,2>"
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
label "int
<odd&quot;name.h,1>"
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
label "Pair
<odd&quot;name.h,1>"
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
source 3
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
]
