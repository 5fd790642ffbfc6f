#!/bin/bash
# zebwin under Xvfb, played with xdotool as a person would: the title, the
# eight popups by their Alt keys, the status popup, Show Options and Exit
# with the working folder and HOME unchanged afterwards (nothing is written
# unasked); then F5 on larger sources, Pause (the engine holds: no ZEB.LST
# while paused), Continue, the menus back after the run, Edit Options with a
# Yes to a yes/no option, Show Options, the Home and End keys, and Exit with
# its question answered No (the window stays) and then Yes (status 0).
# Screenshots of every step go to the build folder's screenshots/xvfb
# (KAL_SCREENSHOT_DIR overrides the folder). Exits 77 when Xvfb, xdotool,
# xwd, xwininfo or python3 is missing.
set -u
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
samples=$(cd "$here/../../samples" && pwd)
for tool in Xvfb xdotool xwd xwininfo python3; do
    command -v "$tool" > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x "$bin/zebwin" ] || { echo "SKIP: zebwin not built"; exit 77; }

shots=${KAL_SCREENSHOT_DIR:-$bin/../screenshots}/xvfb
mkdir -p "$shots" && rm -f "$shots"/*.png
work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A display of our own: Xvfb picks a free number and writes it to fd 5.
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5> "$work/display" 2> "$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=:$(cat "$work/display")
export QT_QPA_PLATFORM=xcb
export HOME=$work/home XDG_RUNTIME_DIR=$work/runtime
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

proj=$work/proj
mkdir -p "$proj/include"
cp "$samples"/*.c "$proj/" && cp "$samples"/include/*.h "$proj/include/"
for f in 1 2 3 4; do   # enough work for a pause in the middle of the run
    awk -v f=$f 'BEGIN { for (i = 0; i < 20000; i++)
        printf "struct r%d_%d { int key; long value; struct r%d_%d *next; };\n", f, i, f, i }' > "$proj/big$f.c"
done

fail=0
ok() { echo "ok   $*"; }
bad() { echo "FAIL $*"; fail=1; }
# wait_for SECONDS COMMAND...: true once COMMAND succeeds.
wait_for() {
    local end=$((SECONDS + $1)); shift
    while [ $SECONDS -lt $end ]; do "$@" && return 0; sleep 0.1; done
    "$@"
}
# Mapped top-level windows, bottom first: "id x y override name".
windows() {
    xwininfo -root -children 2> /dev/null | awk '/^     0x/ {print $1}' | tac | while read -r w; do
        info=$(xwininfo -id "$w" 2> /dev/null) || continue
        grep -q "IsViewable" <<< "$info" || continue
        echo "$w $(awk '/Absolute upper-left X/ {print $4}' <<< "$info")" \
             "$(awk '/Absolute upper-left Y/ {print $4}' <<< "$info")" \
             "$(grep -q 'Override Redirect State: yes' <<< "$info" && echo 1 || echo 0)" \
             "$(xdotool getwindowname "$w" 2> /dev/null)"
    done
}
popups() { windows | awk '$4 == 1' | wc -l; }
popup_open() { [ "$(popups)" -ge 1 ]; }
no_popup() { [ "$(popups)" -eq 0 ]; }
window_shown() { windows | cut -d' ' -f5- | grep -qxF "$1"; }
window_gone() { ! window_shown "$1"; }
window_id() { windows | awk -v t="$1" '{ id = $1; $1 = $2 = $3 = $4 = ""; sub(/^ +/, ""); if ($0 == t) print id }' | tail -1; }
app_ended() { ! kill -0 "$app_pid" 2> /dev/null; }
# A picture of the screen: the root window with every mapped window pasted
# over it (Xvfb shows Qt's popup menus black in a root dump alone).
count=0
shot() {
    count=$((count + 1))
    local name=$(printf '%02d_%s.png' $count "$1") args=() w x y rest
    xwd -root -silent > "$work/root.xwd"
    while read -r w x y rest; do
        xwd -id "$w" -silent > "$work/$w.xwd" 2> /dev/null && args+=("$work/$w.xwd" "$x" "$y")
    done < <(windows)
    python3 "$here/xwd_to_png.py" "$shots/$name" "$work/root.xwd" "${args[@]}" || bad "screenshot $name"
}
main=
start_app() {
    (cd "$proj" && exec "$bin/zebwin" "$@") > "$work/app.log" 2>&1 &
    app_pid=$!
    main=
    for _ in $(seq 150); do
        main=$(xdotool search --name '^ZEBWIN - ZEB for Windows$' 2> /dev/null | head -1)
        [ -n "$main" ] && break
        sleep 0.1
    done
    [ -n "$main" ]
}
focus() { xdotool windowfocus --sync "$main" 2> /dev/null; sleep 0.2; }
keys() { focus; for k in "$@"; do xdotool key "$k"; sleep 0.3; done; }
answer() {   # answer TITLE KEY: a message box's question
    if wait_for 10 window_shown "$1"; then
        shot "question"
        xdotool windowfocus --sync "$(window_id "$1")" 2> /dev/null
        xdotool key "$2"
        wait_for 10 window_gone "$1" || bad "box \"$1\" stays after $2"
    else
        bad "no box \"$1\""
    fi
}
exit_status() { wait "$app_pid"; local rc=$?; app_pid=; return $rc; }
listing() { (cd "$work" && find proj home -printf '%p %s %T@\n' | sort); }

# ---- 1. Looking around writes nothing --------------------------------------
before=$(listing)
if start_app -Iinclude list.c shapes.c; then
    ok "window \"$(xdotool getwindowname "$main")\" of zebwin"
else
    bad "no window titled \"ZEBWIN - ZEB for Windows\""; cat "$work/app.log"; exit 1
fi
sleep 1
shot start
xdotool mousemove --window "$main" 20 30 click 1   # closes the sign-on window, if shown
opened=0
for entry in f:Files o:Options i:Init a:Analyze b:Browse n:Info m:Messages h:Help; do
    keys "alt+${entry%%:*}"
    if wait_for 5 popup_open; then
        opened=$((opened + 1))
        shot "menu_${entry#*:}"
    else
        bad "Alt+${entry%%:*} opens no ${entry#*:} popup"
    fi
    xdotool key Escape; sleep 0.2; xdotool key Escape
    wait_for 5 no_popup || bad "the ${entry#*:} popup stays open"
done
[ $opened -eq 8 ] && ok "the eight popups open by their Alt keys"
focus
xdotool mousemove --window "$main" 400 350 click 3
if wait_for 5 popup_open; then ok "status popup"; shot status_popup_idle; else bad "no status popup"; fi
xdotool key Escape
wait_for 5 no_popup
keys alt+o s
sleep 0.5
shot show_options
keys alt+f x
if wait_for 15 app_ended; then
    exit_status; rc=$?
    [ $rc -eq 0 ] && ok "Exit ends zebwin (status 0)" || bad "Exit: status $rc"
else
    bad "Exit did not end zebwin"
fi
after=$(listing)
if [ "$before" == "$after" ]; then
    ok "nothing written in the working folder or HOME"
else
    bad "files written unasked:"; diff <(echo "$before") <(echo "$after")
fi

# ---- 2. A run: F5, Pause, Continue; Edit Options; Exit with a question -------
start_app -Iinclude big1.c big2.c big3.c big4.c list.c shapes.c || { bad "zebwin did not start again"; exit 1; }
sleep 1
xdotool mousemove --window "$main" 20 30 click 1
keys F5
sleep 0.5
keys alt+a p
sleep 0.5
shot paused
if [ -e "$proj/ZEB.LST" ]; then
    bad "the run ended before Pause (ZEB.LST written)"
else
    sleep 2
    [ -e "$proj/ZEB.LST" ] && bad "Pause did not hold the engine" || ok "Pause holds the engine"
fi
xdotool mousemove --window "$main" 400 350 click 3
if wait_for 5 popup_open; then shot status_popup_paused; else bad "no status popup during the pause"; fi
xdotool key Escape
wait_for 5 no_popup
keys alt+a c
list_done() { [ -s "$proj/ZEB.LST" ] && ! popup_open; }
if wait_for 120 list_done; then
    sleep 2
    keys alt+f   # the Files popup is grey during a run: it opens once the run ended
    if wait_for 60 popup_open; then ok "Continue: the run ends with ZEB.LST, the menus are back"; else bad "menus grey after the run"; fi
    xdotool key Escape; sleep 0.2; xdotool key Escape
    wait_for 5 no_popup
    shot finished
else
    bad "no ZEB.LST after Continue"
fi
keys alt+o e
if wait_for 10 window_shown "ZEB Option Selection"; then
    shot options_dialog
    dialog=$(window_id "ZEB Option Selection")
    xdotool mousemove --window "$dialog" 60 53 click --repeat 2 --delay 80 1   # the "-C++" row
    answer "Scan C++ source code?" y
    xdotool windowfocus --sync "$dialog" 2> /dev/null
    xdotool key Return
    wait_for 10 window_gone "ZEB Option Selection" || bad "the Options dialog stays open"
    ok "Edit Options: -C++ answered Yes"
else
    bad "Edit Options opens no dialog"
fi
keys alt+o s
sleep 0.5
shot show_options_after_edit
# The scroll accelerators: Home shows the first messages, End the last again.
pane() { xwd -id "$main" -silent | md5sum; }
focus
at_end=$(pane)
xdotool key Home; sleep 0.5
at_home=$(pane)
shot messages_home
xdotool key End; sleep 0.5
if [ "$at_home" != "$at_end" ] && [ "$(pane)" == "$at_end" ]; then
    ok "Home and End scroll the message pane"
else
    bad "Home and End do not scroll the message pane"
fi
keys alt+f x
answer "Selected options may have changed but not saved!" n
sleep 0.5
app_ended && bad "No to the exit question closed zebwin" || ok "No to the exit question keeps the window"
keys alt+f x
answer "Selected options may have changed but not saved!" y
if wait_for 15 app_ended; then
    exit_status; rc=$?
    [ $rc -eq 0 ] && ok "Yes ends zebwin (status 0)" || bad "Exit after Yes: status $rc"
else
    bad "Yes to the exit question did not end zebwin"
fi
new=$(cd "$proj" && ls -A | sort | comm -13 <(echo "$before" | awk '$1 ~ /^proj\/[^\/]*$/ {sub("proj/", "", $1); print $1}' | sort) -)
[ "$new" == "ZEB.LST" ] && ok "the run wrote ZEB.LST and nothing else" || bad "new files: $new"
echo "screenshots: $shots"
exit $fail
