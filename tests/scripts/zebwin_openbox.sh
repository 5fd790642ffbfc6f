#!/bin/bash
# zebwin (zokwin when WINDOW_PROGRAM=zokwin) as a user finds it under Xvfb
# with a window manager (openbox), checked on the screen's own pixels: the
# sign-on picture in the screen centre half a second after the start (and
# not with -BATCH), the questions of Stop, Abort, a yes/no option and Exit
# with unsaved options, each with its whole caption (the box at least as
# wide as the caption's text), the Options dialog with every row's
# description at one x, message lines of 100, 10,000, 15,000, 100,000 and
# 1,000,000 characters drawn across the pane (also scrolled to their middle
# and end), and batch runs whose INI file is bad (missing folder, a
# directory, garbage, a 1 MB value, 20,000 keys, NUL bytes): each ends
# within 10 s without waiting for anyone. The Stop and Abort run reads
# generated sources, or the files named in OPENBOX_RUN_SOURCES (e.g. a big
# real source such as sqlite3.c). Screenshots go to the build folder's
# screenshots/zebwin_openbox (zokwin_openbox; KAL_SCREENSHOT_DIR overrides
# the folder). Exits 77 when Xvfb, openbox, xdotool, xwd, xwininfo, timeout
# or python3 is missing.
set -u
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
samples=$(cd "$here/../../samples" && pwd)
prog=${WINDOW_PROGRAM:-zebwin}
case $prog in
zebwin) engine=ZEB ;;
zokwin) engine=ZOK ;;
*) echo "FAIL: no window program $prog"; exit 1 ;;
esac
title="${engine}WIN - $engine for Windows"
[ -x "$bin/$prog" ] || { echo "SKIP: $prog not built"; exit 77; }
command -v timeout > /dev/null || { echo "SKIP: timeout is not installed"; exit 77; }
. "$here/xsession.inc"
x_session ${prog}_openbox openbox

# The top window at the screen's centre is the 380 x 380 sign-on, centred
# on the screen (not on the main window, where a window manager puts it).
signon_in_centre() {
    local w x y width height rest
    while read -r w x y width height rest; do
        if [ $x -le 512 ] && [ $((x + width)) -gt 512 ] && [ $y -le 384 ] && [ $((y + height)) -gt 384 ]; then
            [ "$width" -eq 380 ] && [ "$height" -eq 380 ] && [ $x -eq 322 ] && [ $y -eq 194 ]
            return
        fi
    done < <(windows | tac)
    return 1
}
centre() { windows | tac | head -3 | tr '\n' ';'; }
proj=$work/proj
mkdir -p "$proj/include"
cp "$samples"/*.c "$proj/" && cp "$samples"/include/*.h "$proj/include/"
# Work for both engines (types and functions) that lasts well past the Stop
# and Abort questions on a fast machine: a few seconds for either engine.
# (A run that ended before its question would leave the Analyze menu open on
# greyed items, and the keys after it would land elsewhere.)
nbig=12
big_sources=$(seq -f 'big%g.c' "$nbig" | tr '\n' ' ')
for f in $(seq "$nbig"); do
    awk -v f=$f 'BEGIN { for (i = 0; i < 20000; i++)
        printf "struct r%d_%d { int key; struct r%d_%d *next; };\nint f%d_%d(struct r%d_%d *p) { return g(p->key); }\n",
            f, i, f, i, f, i, f, i }' > "$proj/big$f.c"
done
start_app() {
    (cd "$proj" && exec "$bin/$prog" "$@") > "$work/app.log" 2>&1 &
    app_pid=$!
}
stop_app() { kill "$app_pid" 2> /dev/null; wait "$app_pid" 2> /dev/null; app_pid=; }
# (Only mapped windows: a hidden one may carry the same title.)
main_window() { xdotool search --onlyvisible --name "^$title\$" 2> /dev/null | head -1; }
# A window by its exact title (the characters regular expressions use escaped).
window_named() { xdotool search --onlyvisible --name "^$(sed 's/[][\.*^$?+(){}|]/\\&/g' <<< "$1")\$" 2> /dev/null | head -1; }
window_gone_named() { [ -z "$(window_named "$1")" ]; }
# geometry ID: "x y width height" of a window's inside on the screen.
geometry() {
    [ -n "$1" ] || { echo 0 0 0 0; return; }   # (xwininfo without an id waits for a click)
    xwininfo -id "$1" 2> /dev/null | awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
        /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}'
}
focus() { [ -n "$1" ] && timeout 5 xdotool windowfocus --sync "$1" 2> /dev/null; sleep 0.2; }
# start_main ARGS: the program started, $main its window half a second after
# it shows (on a loaded machine it may take a while); without it, no check
# can go on.
start_main() {
    start_app "$@"
    wait_for 30 main_window > /dev/null || { bad "no main window within 30 s of the start"; exit 1; }
    sleep 0.5
    main=$(main_window)
}
pointer_away() { xdotool mousemove 1020 760; sleep 0.2; }

# ---- The sign-on ------------------------------------------------------------------
pointer_away
start_main -Iinclude list.c
signon_in_centre && ok "the sign-on shows in the screen centre, above the main window" ||
    bad "the screen centre does not show the sign-on ($(centre)); see signon.png"
# The picture is drawn (white letters on a blue to teal sky), not left black.
drawn=$(ink 332 204 360 360 "b >= 100 and r < 60")
[ "$drawn" -gt 90000 ] && ok "the sign-on is drawn ($drawn of 129600 pixels of its sky)" ||
    bad "the sign-on is not drawn ($drawn of 129600 pixels of its sky)"
shot signon
xdotool mousemove --window "$main" 30 40 click 1
# On a loaded machine the window manager may take a while to unmap it; well
# within the eight seconds after which it closes by itself.
signon_gone() { ! signon_in_centre; }
wait_for 2 signon_gone && ok "a click closes the sign-on" || bad "the sign-on stays after a click"
shot after_click

# ---- Questions: their whole caption ------------------------------------------------
# caption_fits TITLE: the box's window as wide as its caption in the title
# font (bold, about 7 pixels a character here) with the bar's buttons.
caption_fits() {
    local id width need
    id=$(window_named "$1")
    [ -n "$id" ] || { bad "no box \"$1\""; return 1; }
    width=$(xwininfo -id "$id" 2> /dev/null | awk '/Width:/ {print $2}')
    need=$(( ${#1} * 7 + 60 ))
    [ "$width" -ge "$need" ] && ok "box \"$1\": $width pixels wide for a caption of ${#1} characters" ||
        bad "box \"$1\" is $width pixels wide, its caption needs $need"
}
# question CAPTION SHOT KEY: the box comes, its caption fits, KEY answers it.
question() {
    if wait_for 10 window_named "$1" > /dev/null; then
        sleep 0.5
        pointer_away
        shot "$2"
        caption_fits "$1"
        focus "$(window_named "$1")"
        xdotool key "$3"
        wait_for 10 window_gone_named "$1" || bad "box \"$1\" stays after $3"
    else
        bad "no box \"$1\""
        xdotool key Escape Escape   # (a menu left open)
        return 1
    fi
}
stop_app
read -ra run_sources <<< "${OPENBOX_RUN_SOURCES:-${big_sources}list.c}"
start_main -Iinclude "${run_sources[@]}"
# (Keys sent while the sign-on still shows may go astray on a loaded machine.)
xdotool mousemove --window "$main" 30 40 click 1
wait_for 8 signon_gone
focus "$main"; xdotool key F5
sleep 0.3
xdotool key alt+a; sleep 0.3; xdotool key t
asked=0
if question "Stopping analysis and continue with output!" stop_question n; then
    sleep 0.3
    # (Abort, the menu's last item, shares its letter with Analyze.)
    focus "$main"; xdotool key alt+a; sleep 0.3; xdotool key Up Return
    question "Aborting analysis and output!" abort_question y && asked=1
else
    bad "no box \"Aborting analysis and output!\" (not asked: the run was not stopped)"
fi
sleep 2
# The dialogs below want an idle main window, whatever became of the run.
if [ $asked = 0 ]; then
    stop_app
    start_main -Iinclude list.c
    xdotool mousemove --window "$main" 30 40 click 1
    wait_for 8 signon_gone
    sleep 0.5
fi

# ---- The Options dialog: one column of descriptions ---------------------------------
# Every row of the list, page after page: the description is the text after
# the gap that follows the option's syntax.
focus "$main"; xdotool key alt+o; sleep 0.3; xdotool key e
if wait_for 10 window_named "$engine Option Selection" > /dev/null; then
    dialog=$(window_named "$engine Option Selection")
    sleep 0.5
    pointer_away
    read -r dx dy dw dh <<< "$(geometry "$dialog")"
    # (A band of 3 pixels or less is a cut row's edge or an i's dot.) The
    # selected row, framed on its colour, is measured on the other pages.
    list_rows() { text_rows $((dx + 11)) $((dy + 33)) $((dw - 40)) $((dh - 80)) | awk '$2 - $1 >= 3'; }
    plain_rows() { awk '$6 >= 600' "$work/rows"; }
    # (On a loaded machine the list may be drawn a while after the dialog shows.)
    rows_drawn() { [ -n "$(list_rows)" ]; }
    wait_for 10 rows_drawn
    : > "$work/rows"
    last=
    for page in $(seq 12); do
        rows=$(list_rows)
        [ "$rows" = "$last" ] && break
        sed "s/\$/ $page/" <<< "$rows" >> "$work/rows"
        last=$rows
        shot "options_page_$page"
        xdotool key Next; sleep 0.3
    done
    # Glyphs differ in their left bearing by a pixel; a tab stop is 8 or more.
    # The column: the x most rows have; no row's description more than 2
    # pixels off it.
    read -r nrows column <<< "$(plain_rows | awk '{n++; x[$5]++} END {for (k in x) if (x[k] > best) {best = x[k]; c = k}; print n, c}')"
    off=$(plain_rows | awk -v c="$column" '$5 < c - 2 || $5 > c + 2 {printf "x %s at y %s on page %s; ", $5, $1, $7}')
    if [ "${nrows:-0}" -ge 20 ] && [ -z "$off" ]; then
        ok "Options: $nrows rows seen on $((page - 1)) pages, every description starts at x = $column (+-2)"
    else
        bad "Options: of $nrows rows, descriptions off x = $column: $off"
    fi
    # A yes/no option edited (a double click on "-C++", the second row) and
    # the dialog OK'd: Exit then asks about the unsaved options.
    xdotool key Home; sleep 0.3
    read -r top bottom _ <<< "$(list_rows | sed -n 2p)"
    xdotool mousemove $((dx + 60)) $(((top + bottom) / 2)) click --repeat 2 --delay 80 1
    question "Scan C++ source code?" yes_no_option y
    focus "$dialog"; xdotool key Return
    wait_for 10 window_gone_named "$engine Option Selection" || bad "the Options dialog stays after OK"
    focus "$main"; xdotool key alt+f; sleep 0.3; xdotool key x
    question "Selected options may have changed but not saved!" exit_question n
    [ -n "$(main_window)" ] && ok "No keeps the main window" || bad "the main window has gone after No"
else
    bad "no Options dialog"
fi
stop_app

# ---- Long message lines -----------------------------------------------------------
# "#error" lines of the preprocessor make message lines of 100 to 1,000,000
# characters. Each line is drawn across the pane; scrolled to the middle
# (character 500,000) only the longest line shows, across the pane;
# scrolled to 5 % (some 50,000 characters) the two longest; at the end, the
# longest line's tail.
lengths=(100 10000 15000 100000 1000000) long_files=()
for n in "${lengths[@]}"; do
    long_files+=("e$n.c")
    head="$proj/e$n.c:1: #error "
    { printf '#error '; head -c $((n - ${#head})) /dev/zero | tr '\0' x; printf '\nint x;\n'; } > "$proj/e$n.c"
done
start_main -P "${long_files[@]}"
xdotool mousemove --window "$main" 30 40 click 1
focus "$main"; xdotool key F5
read -r mx my mw mh <<< "$(geometry "$main")"
# The pane: below the menu and the two status rows, left of the vertical and
# above the horizontal scroll bar.
pane_rows() { text_rows $((mx + 1)) $((my + 48)) $((mw - 17)) $((mh - 66)); }
pane_right=$((mx + mw - 17))
long_rows() { pane_rows | awk -v r=$pane_right '$4 >= r - 20' > "$work/long"; [ "$(wc -l < "$work/long")" -eq 5 ]; }
pointer_away
if wait_for 30 long_rows; then
    ok "message lines of ${lengths[*]} characters: drawn from x $(awk '{printf "%s ", $3}' "$work/long")to $(awk '{printf "%s ", $4}' "$work/long")(pane right edge $pane_right)"
else
    bad "message lines not drawn across the pane: $(pane_rows | tr '\n' ';')"
fi
shot long_lines
# scrolled_to PERCENT: a middle click on the horizontal scroll bar's trough
# (between its arrow buttons) puts the bar's middle there; the bar is some
# 26 pixels long for so long a line.
scrolled_to() {
    local left=$((mx + 15)) width=$((mw - 15 - 30)) bar=26 x
    x=$((left + bar / 2 + (width - bar) * $1 / 100))
    # A pixel of the trough is some 2,000 characters: the end is the
    # trough's last pixel.
    [ "$1" -eq 100 ] && x=$((left + width - 2))
    xdotool mousemove $x $((my + mh - 8)) click 2
    sleep 0.5
    pointer_away
}
# inked_lines: which of the five lines show ink (1) and which not (0), each
# over the whole pane or from its left edge.
inked_lines() {
    local rows
    rows=$(pane_rows)
    while read -r top bottom _; do
        awk -v t=$top -v b=$bottom -v r=$pane_right '$1 <= b && $2 >= t {ink = 1; if ($4 >= r - 20) full = 1}
            END {printf "%s", ink ? (full ? "F" : "L") : "-"}' <<< "$rows"
    done < "$work/long"
}
for step in "50 ----F middle" "5 ---FF 5%" "100 ----L end"; do
    read -r percent want name <<< "$step"
    scrolled_to "$percent"
    got=$(inked_lines)
    [ "$got" = "$want" ] && ok "scrolled to the $name: lines drawn $got (F: across the pane, L: part, -: none)" ||
        bad "scrolled to the $name: lines drawn $got, not $want"
    shot "long_lines_$name"
done
stop_app

# ---- Batch mode: no sign-on, and bad INI files never wait ------------------------
start_app -BATCH -Iinclude big1.c big2.c
sleep 1
signon_in_centre && bad "a sign-on in batch mode" || ok "no sign-on in batch mode"
shot batch
wait_for 60 app_gone || bad "the batch run does not end"
wait "$app_pid" 2> /dev/null; app_pid=

bad_ini() {   # bad_ini NAME EXPECTED-STATUS: $proj/$NAME.ini made before
    local start=$SECONDS rc
    (cd "$proj" && timeout 10 "$bin/$prog" "-BATCH$1.ini" < /dev/null > "$work/batch.log" 2>&1)
    rc=$?
    if [ $rc -eq 124 ]; then
        bad "INI file $1: still running after 10 s"
    elif [ "$2" != any ] && [ $rc -ne "$2" ]; then
        bad "INI file $1: status $rc, not $2"
    else
        ok "INI file $1: ends after $((SECONDS - start)) s with status $rc"
    fi
}
printf '[FILES]\n1=list.c\n[OPTIONS]\nworking_directory=/nonexistent/folder\n' > "$proj/missing.ini"
bad_ini missing 1
grep -q "Cannot change to specified path" "$work/batch.log" && ok "the missing folder is named on standard error" ||
    bad "no message on standard error: $(cat "$work/batch.log")"
mkdir -p "$proj/folder.ini"
bad_ini folder any
head -c 4096 /dev/urandom > "$proj/garbage.ini"
bad_ini garbage any
{ printf '[OPTIONS]\noption__N='; head -c 1048576 /dev/zero | tr '\0' x; printf '\n[FILES]\n1=list.c\n'; } > "$proj/huge.ini"
bad_ini huge any
{ printf '[FILES]\n'; for i in $(seq 20000); do echo "$i=list.c"; done; } > "$proj/keys.ini"
bad_ini keys any
printf '[FILES]\n1=li\0st.c\n[OPTIONS]\0\noption__N=1\n' > "$proj/nul.ini"
bad_ini nul any
echo "screenshots: $shots"
exit $fail
