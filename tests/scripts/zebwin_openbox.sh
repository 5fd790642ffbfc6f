#!/bin/bash
# zebwin as a user finds it under Xvfb with a window manager (openbox): the
# sign-on picture in the screen centre half a second after the start (and
# not with -BATCH), the Stop and Abort questions with their whole caption
# (the box at least as wide as the caption's text), the Options dialog, and
# batch runs whose INI file is bad (missing folder, a directory, garbage, a
# 1 MB value, 20,000 keys, NUL bytes): each ends within 10 s without waiting
# for anyone. Screenshots go to the build folder's screenshots/zebwin_openbox
# (KAL_SCREENSHOT_DIR overrides the folder). Exits 77 when Xvfb, openbox,
# xdotool, xwd, xwininfo, timeout or python3 is missing.
set -u
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
samples=$(cd "$here/../../samples" && pwd)
[ -x "$bin/zebwin" ] || { echo "SKIP: zebwin not built"; exit 77; }
command -v timeout > /dev/null || { echo "SKIP: timeout is not installed"; exit 77; }
. "$here/xsession.inc"
x_session zebwin_openbox openbox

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
for f in 1 2 3; do
    awk -v f=$f 'BEGIN { for (i = 0; i < 20000; i++)
        printf "struct r%d_%d { int key; long value; struct r%d_%d *next; };\n", f, i, f, i }' > "$proj/big$f.c"
done
start_app() {
    (cd "$proj" && exec "$bin/zebwin" "$@") > "$work/app.log" 2>&1 &
    app_pid=$!
}
main_window() { xdotool search --name '^ZEBWIN - ZEB for Windows$' 2> /dev/null | head -1; }

# ---- The sign-on ------------------------------------------------------------------
start_app -Iinclude list.c
sleep 0.5
wait_for 10 main_window > /dev/null
sleep 0.5
signon_in_centre && ok "the sign-on shows in the screen centre, above the main window" ||
    bad "the screen centre does not show the sign-on ($(centre)); see signon.png"
# The picture is drawn (white letters on a blue to teal sky), not left black.
drawn=$(ink 332 204 360 360 "b >= 100 and r < 60")
[ "$drawn" -gt 90000 ] && ok "the sign-on is drawn ($drawn of 129600 pixels of its sky)" ||
    bad "the sign-on is not drawn ($drawn of 129600 pixels of its sky)"
shot signon
main=$(main_window)
xdotool mousemove --window "$main" 30 40 click 1
sleep 0.5
signon_in_centre && bad "the sign-on stays after a click" || ok "a click closes the sign-on"
shot after_click

# ---- The questions of Stop and Abort -------------------------------------------------
# caption_fits TITLE: the box's window as wide as its caption in the title
# font (bold, about 7 pixels a character here) with the bar's buttons.
caption_fits() {
    local id width need
    id=$(xdotool search --name "^$1\$" 2> /dev/null | head -1)
    [ -n "$id" ] || { bad "no box \"$1\""; return 1; }
    width=$(xwininfo -id "$id" | awk '/Width:/ {print $2}')
    need=$(( ${#1} * 7 + 60 ))
    [ "$width" -ge "$need" ] && ok "box \"$1\": $width pixels wide for a caption of ${#1} characters" ||
        bad "box \"$1\" is $width pixels wide, its caption needs $need"
}
kill "$app_pid" 2> /dev/null; wait "$app_pid" 2> /dev/null
start_app -Iinclude big1.c big2.c big3.c list.c
wait_for 10 main_window > /dev/null
sleep 0.5
main=$(main_window)
xdotool mousemove --window "$main" 30 40 click 1
xdotool windowfocus --sync "$main"; xdotool key F5
sleep 0.3
xdotool key alt+a; sleep 0.3; xdotool key t
if wait_for 10 xdotool search --name '^Stopping analysis and continue with output!$' > /dev/null; then
    sleep 0.5
    shot stop_question
    caption_fits "Stopping analysis and continue with output!"
    xdotool key n
else
    bad "no Stop question (the run may have ended)"
fi
sleep 0.3
xdotool windowfocus --sync "$main"; xdotool key alt+a; sleep 0.3; xdotool key Up Return
if wait_for 10 xdotool search --name '^Aborting analysis and output!$' > /dev/null; then
    sleep 0.5
    shot abort_question
    caption_fits "Aborting analysis and output!"
    xdotool key y
else
    bad "no Abort question (the run may have ended)"
fi
sleep 2
xdotool windowfocus --sync "$main"; xdotool key alt+o; sleep 0.3; xdotool key e
if wait_for 10 xdotool search --name '^ZEB Option Selection$' > /dev/null; then
    sleep 0.5
    shot options_dialog
    xdotool key Escape
else
    bad "no Options dialog"
fi
kill "$app_pid" 2> /dev/null; wait "$app_pid" 2> /dev/null; app_pid=

# ---- Batch mode: no sign-on, and bad INI files never wait ------------------------
start_app -BATCH -Iinclude big1.c big2.c
sleep 1
signon_in_centre && bad "a sign-on in batch mode" || ok "no sign-on in batch mode"
shot batch
wait_for 60 app_gone || bad "the batch run does not end"
wait "$app_pid" 2> /dev/null; app_pid=

bad_ini() {   # bad_ini NAME EXPECTED-STATUS: $proj/$NAME.ini made before
    local start=$SECONDS rc
    (cd "$proj" && timeout 10 "$bin/zebwin" "-BATCH$1.ini" < /dev/null > "$work/batch.log" 2>&1)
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
