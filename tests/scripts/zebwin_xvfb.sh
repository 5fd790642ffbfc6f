#!/bin/bash
# zebwin under Xvfb, played with xdotool as a person would: the title, the
# eight popups by their Alt keys, the status popup, Show Options and Exit
# with the working folder and HOME unchanged afterwards (nothing is written
# unasked); then F5 on larger sources, Pause (the engine holds: no ZEB.LST
# while paused), Continue, the menus back after the run, Edit Options with a
# Yes to a yes/no option, Show Options, the Home and End keys, and Exit with
# its question answered No (the window stays) and then Yes (status 0); then
# Analyze and Browse > List View, a click on the "Line" header, Export > to
# File from the list's popup (the rows come out in line order), Browse >
# Tree View, a node expanded and exploded from its popup, back to the list
# and Stop Browse (the run then writes ZEB.LST).
# Screenshots of every step go to the build folder's screenshots/xvfb
# (KAL_SCREENSHOT_DIR overrides the folder). Exits 77 when Xvfb, xdotool,
# xwd, xwininfo or python3 is missing.
set -u
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
samples=$(cd "$here/../../samples" && pwd)
[ -x "$bin/zebwin" ] || { echo "SKIP: zebwin not built"; exit 77; }
. "$here/xsession.inc"
x_session xvfb

proj=$work/proj
mkdir -p "$proj/include"
cp "$samples"/*.c "$proj/" && cp "$samples"/include/*.h "$proj/include/"
for f in 1 2 3 4; do   # enough work for a pause in the middle of the run
    awk -v f=$f 'BEGIN { for (i = 0; i < 60000; i++)
        printf "struct r%d_%d { int key; long value; struct r%d_%d *next; };\n", f, i, f, i }' > "$proj/big$f.c"
done

popups() { windows | awk '$6 == 1' | wc -l; }
popup_open() { [ "$(popups)" -ge 1 ]; }
no_popup() { [ "$(popups)" -eq 0 ]; }
window_shown() { windows | cut -d' ' -f7- | grep -qxF "$1"; }
window_gone() { ! window_shown "$1"; }
window_id() { windows | awk -v t="$1" '{ id = $1; $1 = $2 = $3 = $4 = $5 = $6 = ""; sub(/^ +/, ""); if ($0 == t) print id }' | tail -1; }
app_ended() { app_gone; }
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
# ---- 3. Analyze and Browse in the list view; tree and back; Stop Browse -----
# Places are pixels of the main window (no window manager: the window is at
# the screen's top left, its menu bar 19 pixels high, rows 17 pixels).
rm -f "$proj/ZEB.LST"
start_app -Iinclude list.c shapes.c || { bad "zebwin did not start for browsing"; exit 1; }
sleep 1
xdotool mousemove --window "$main" 20 30 click 1
keys alt+a b l
# The list's index, kind, file and line columns (the tree has nothing there).
rows_shown() { [ "$(ink 140 40 180 320)" -gt 1500 ]; }
if wait_for 30 rows_shown; then ok "Analyze and Browse > List View shows the types"; else bad "no list view"; fi
shot browse_list
xdotool mousemove --window "$main" 295 29 click 1   # the "Line" header
sleep 0.5
shot browse_list_sorted
xdotool mousemove --window "$main" 400 420 click 3
if wait_for 5 popup_open; then
    shot browse_list_popup
    # Title, Types, Files, Show Directories, Show Class Metrics, Export.
    for _ in 1 2 3 4 5 6; do xdotool key Down; sleep 0.15; done
    xdotool key Right; sleep 0.3
    shot browse_list_export_menu
    xdotool key Return
    if wait_for 10 window_shown "Write Export File"; then
        shot export_dialog
        xdotool windowfocus --sync "$(window_id "Write Export File")" 2> /dev/null
        xdotool key Return
        wait_for 10 window_gone "Write Export File" || bad "the export dialog stays open"
    else
        bad "Export > to File opens no dialog"
    fi
else
    bad "no popup in the list view"
fi
exported() { [ -s "$proj/ZEBTYPES.TXT" ]; }
if wait_for 10 exported; then
    header=$(head -1 "$proj/ZEBTYPES.TXT" | tr '\t' '|')
    [ "$header" == 'Type| | |File|Line|Path|Lines|Elements|Used By|' ] &&
        ok "Export > to File writes ZEBTYPES.TXT with the type columns" || bad "export header: $header"
    lines=$(tail -n +2 "$proj/ZEBTYPES.TXT" | cut -f5)
    [ "$(wc -l <<< "$lines")" -eq 19 ] && [ "$lines" == "$(sort -n <<< "$lines")" ] &&
        ok "the header click sorted the 19 rows by their line" || bad "rows not in line order: $(tr '\n' ' ' <<< "$lines")"
else
    bad "no ZEBTYPES.TXT after Export > to File"
fi
# Browse > Tree View; "struct shape" expanded with the keyboard, then
# exploded from its popup (Selected Type > Explode Type Tree).
keys alt+b t
sleep 1
shot browse_tree
deep() { ink 105 375 300 100; }
before=$(deep)
xdotool mousemove --window "$main" 80 265 click 1
sleep 0.3
xdotool key Right; sleep 0.5
shot browse_tree_expanded
xdotool mousemove --window "$main" 80 265 click 3
if wait_for 5 popup_open; then
    for _ in 1 2 3; do xdotool key Down; sleep 0.15; done
    xdotool key Right; sleep 0.3
    for _ in 1 2 3 4 5; do xdotool key Down; sleep 0.15; done
    shot browse_tree_popup
    xdotool key Return
    wait_for 5 no_popup
    sleep 1
    after=$(deep)
    [ "$after" -gt $((before + 300)) ] && ok "Explode Type Tree opens the levels below struct shape" ||
        bad "nothing exploded ($before -> $after dark pixels)"
    shot browse_tree_exploded
else
    bad "no popup in the tree view"
fi
keys alt+b l
if wait_for 10 rows_shown; then ok "Browse > List View shows the list again"; else bad "no list after Tree View"; fi
shot browse_list_again
keys alt+b s
list_written() { [ -s "$proj/ZEB.LST" ]; }
if wait_for 60 list_written; then ok "Stop Browse ends the session and the run writes ZEB.LST"; else bad "no ZEB.LST after Stop Browse"; fi
sleep 1
shot browse_stopped
keys alt+f x
if wait_for 15 app_ended; then exit_status; else bad "zebwin did not end after browsing"; fi

echo "screenshots: $shots"
exit $fail
