#!/bin/bash
# The navigator viewer under Xvfb with a window manager (openbox), played
# with xdotool as a person would, over a function database of 20,000
# functions: the database chosen in the file list, every list filled (files,
# all items with entries painted while the fill runs, Stop ending it and the
# process going idle, defined items, called and calling items), a double
# click on an item (its location) and on a file (its contents), and Exit
# during a fill (the process is gone within a second). Screenshots of every
# step go to the build folder's screenshots/vornvw32 (KAL_SCREENSHOT_DIR
# overrides the folder). Exits 77 when Xvfb, openbox, xdotool, xwd, xwininfo
# or python3 is missing.
set -u
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for f in vornvw32 libzokn32.so libzebn32.so zok; do [ -e "$bin/$f" ] || { echo "SKIP: $f not built"; exit 77; }; done
. "$here/xsession.inc"
x_session vornvw32 openbox

# The viewer lists its own folder first: the program, its libraries and the
# database share one folder.
db=$work/db
mkdir -p "$db"
awk 'BEGIN { for (i = 0; i < 20000; i++) printf "int f%05d(int x) { return x > 0 ? f%05d(x - 1) : %d; }\n", i, (i + 1) % 20000, i;
             print "int main(void) { return f00000(3); }" }' > "$db/many.c"
(cd "$db" && "$bin/zok" -G -N many.c > "$work/zok.log" 2>&1) || { echo "FAIL: zok -G"; cat "$work/zok.log"; exit 1; }
cp "$bin/vornvw32" "$bin/libzokn32.so" "$bin/libzebn32.so" "$db/"

# win_ink X Y W H: the dark pixels in that rectangle of the viewer's window.
win_ink() {
    local info
    info=$(xwininfo -id "$win" 2> /dev/null) || { echo 0; return; }
    ink $(($1 + $(awk '/Absolute upper-left X/ {print $4}' <<< "$info"))) \
        $(($2 + $(awk '/Absolute upper-left Y/ {print $4}' <<< "$info"))) "$3" "$4"
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app_pid/stat" 2> /dev/null; }
click() { xdotool mousemove --window "$win" "$1" "$2" click "${3:-1}"; sleep 0.3; }
double() { xdotool mousemove --window "$win" "$1" "$2" click --repeat 2 --delay 60 1; sleep 0.3; }
start_viewer() {
    "$db/vornvw32" > "$work/app.log" 2>&1 &
    app_pid=$!
    win=
    for _ in $(seq 100); do
        win=$(xdotool search --name '^VORNVW32 - Navigator Viewer 1.0$' 2> /dev/null | head -1)
        [ -n "$win" ] && break
        sleep 0.1
    done
    [ -n "$win" ] && sleep 1
}
# Places in the form (pixels of its client area).
FILE1_FIRST="40 56"; LIST1_FIRST="60 222"; LIST2_FIRST="60 334"
EXIT="500 23"; STOP="500 101"; SEARCH="500 133"; CALLED="500 164"; CALLING="500 196"
ALL="500 228"; DEFINED="500 260"; FILES="500 340"; TEXT1="200 159"

start_viewer || { bad "no viewer window"; cat "$work/app.log"; exit 1; }
ok "viewer window under openbox"
shot start
click $FILE1_FIRST
shot database_chosen
click $FILES
sleep 1
shot files

click $ALL
sleep 2
shot all_items
double $LIST1_FIRST
sleep 0.5
shot location_of_first_item
click $DEFINED
sleep 2
shot defined_items
xdotool mousemove --window "$win" $TEXT1 click 1 key ctrl+a type "main"
sleep 0.2
click $CALLED
sleep 1
shot called_items_of_main
xdotool mousemove --window "$win" $TEXT1 click 1 key ctrl+a type "f00001"
click $CALLING
sleep 1
shot calling_items_of_f00001
click $SEARCH
sleep 0.5
shot search_item

# The contents of the file: a long fill (a location request per defined
# name). Its entries show while it runs; Stop ends it.
double $LIST2_FIRST
sleep 3
painted=$(win_ink 12 222 300 80)   # the first entries of the Items list
shot contents_filling
# The fill is still under way (the viewer works at full speed).
a=$(cpu_ticks); sleep 0.5; b=$(cpu_ticks)
[ -n "$a" ] && [ $((b - a)) -ge 5 ] || bad "the contents fill ended before its picture ($a -> $b ticks)"
[ "$painted" -gt 50 ] && ok "entries painted while the list fills ($painted dark pixels)" ||
    bad "the Items list paints nothing while it fills (see contents_filling.png)"
click $STOP
sleep 0.5
a=$(cpu_ticks); sleep 1; b=$(cpu_ticks)
[ -n "$a" ] && [ $((b - a)) -le 10 ] && ok "Stop: the fill ends and the viewer is idle" || bad "Stop: still busy ($a -> $b ticks)"
shot contents_stopped

# Exit during a fill: the process is gone within a second.
double $LIST2_FIRST
sleep 2
shot before_exit_during_fill
xdotool mousemove --window "$win" $EXIT click 1
t0=$(date +%s%N)
if wait_for 3 app_gone; then
    t1=$(date +%s%N)
    ms=$(((t1 - t0) / 1000000))
    [ $ms -le 1000 ] && ok "Exit during a fill: the process is gone after $ms ms" || bad "Exit during a fill took $ms ms"
    app_pid=
else
    bad "Exit during a fill: the process runs on"
fi
echo "screenshots: $shots"
exit $fail
