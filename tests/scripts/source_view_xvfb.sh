#!/bin/bash
# The source view as a person meets it, under Xvfb with openbox, played
# with xdotool: after a run, a double click on a message's position opens
# the numbered, coloured source view at that line without taking the focus
# from the main window; Read Init File with an INI file that turns the
# external viewer on, and the same double click then starts the viewer (a
# recorder) with the file name, blanks and shell characters and all, as one
# argument; the Source View, Manual Input and Warning Level dialogs opened
# and OK'd, their values seen in the INI file Write Init File makes.
# Pictures go to the build folder's screenshots/source_view_xvfb
# (KAL_SCREENSHOT_DIR overrides the folder). Exits 77 when Xvfb, openbox,
# xdotool, xwd, xwininfo or python3 is missing.
set -u
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# The X-session set-up the window scripts share.
[ -f "$here/xsession.inc" ] || { echo "SKIP: the shared X-session set-up (xsession.inc) is missing"; exit 77; }
. "$here/xsession.inc"
[ -x "$bin/zebwin" ] || { echo "SKIP: zebwin not built"; exit 77; }
x_session source_view_xvfb openbox

# The source: its name holds blanks and shell characters (no '(' or ':',
# which end a file name in a message line); line 24 names a missing header.
proj=$work/proj
mkdir -p "$proj"
name="shape ring; echo \$HOME & \`id\` 'q' \"d\" > x.c"
src=$proj/$name
cat > "$src" << 'EOF'
/* Shapes kept in a ring buffer.
   The ring never grows: a full ring drops its oldest shape. */
#define RING_SIZE 16
#define RING_NAME "shape ring"

struct point {
    int x;
    int y;
};

struct shape {
    struct point origin;   /* top left corner */
    unsigned width, height;
    char tag;              /* 'r', 'c' or '\0' */
    double scale;
};

struct ring {
    struct shape items[RING_SIZE];
    unsigned head, count;
    const char *name;
};

#include "ring_private.h"

static const char banner[] = "ring of " RING_NAME "\n";

int ring_put(struct ring *r, const struct shape *s)
{
    if (r->count == RING_SIZE) {
        r->head = (r->head + 1) % RING_SIZE;   // drop the oldest
        r->count--;
    }
    r->items[(r->head + r->count) % RING_SIZE] = *s;
    r->count++;
    return r->count > 0x0F ? -1 : 0;
}
EOF
line=24

# The external viewer: records its arguments, each ended by a NUL byte.
record=$work/viewer.args
mkdir -p "$work/viewer"
cat > "$work/viewer/record" << EOF
#!/bin/sh
printf '%s\\0' "\$@" > "$record.part" && mv "$record.part" "$record"
EOF
chmod +x "$work/viewer/record"
cat > "$proj/viewer.ini" << EOF
[FILES]
1=$src
[OPTIONS]
option__I=.
option_external_sourceview=1
option_sourceview_color=1
option_external_sourceview_application=$work/viewer/record --line %d %s
outputflag=1
messageflag=1
EOF

start_app() {
    (cd "$proj" && exec "$bin/zebwin" "$@") > "$work/app.log" 2>&1 &
    app_pid=$!
}
main_window() {
    local w
    w=$(xdotool search --name '^ZEBWIN - ZEB for Windows$' 2> /dev/null | head -1)
    [ -n "$w" ] && echo "$w"
}
# The id of the shown window whose whole name is $1 (among those $2 finds).
named() {
    local id
    for id in $(xdotool search --onlyvisible --name "$2" 2> /dev/null); do
        [ "$(xdotool getwindowname "$id" 2> /dev/null)" == "$1" ] && { echo "$id"; return 0; }
    done
    return 1
}
view_title="ZEBWIN: $src"
view_shown() { named "$view_title" '^ZEBWIN: ' > /dev/null; }
dialog_shown() { named "$1" . > /dev/null; }
dialog_gone() { ! dialog_shown "$1"; }
focus_main() { xdotool windowfocus --sync "$main" 2> /dev/null; sleep 0.3; }
keys() { for k in "$@"; do xdotool key "$k"; sleep 0.3; done; }
# ok_dialog CAPTION NAME [COMMAND...]: the dialog is shown; a picture, the
# command (an entry), a picture, then OK by Return (or by $ok_keys).
ok_keys=
ok_dialog() {
    if wait_for 10 dialog_shown "$1"; then
        sleep 0.5
        local id=$(named "$1" .)
        shot_of "$id" "$2"
        xdotool windowactivate --sync "$id" 2> /dev/null
        [ $# -gt 2 ] && { "${@:3}"; sleep 0.3; shot_of "$id" "$2_edited"; }
        if [ -n "$ok_keys" ]; then $ok_keys; else xdotool key Return; fi
        wait_for 10 dialog_gone "$1" && ok "dialog \"$1\" opened and OK'd" ||
            bad "dialog \"$1\" stays after OK"
    else
        bad "no dialog \"$1\""
    fi
}
# shot_of ID NAME: a picture of the screen with window ID dumped on its own
# over it (a dialog's own dump; its frame's dump shows it black here).
shot_of() {
    local info x y
    info=$(xwininfo -id "$1" 2> /dev/null)
    x=$(awk '/Absolute upper-left X/ {print $4}' <<< "$info")
    y=$(awk '/Absolute upper-left Y/ {print $4}' <<< "$info")
    shot_count=$((shot_count + 1))
    xwd -id "$1" -silent > "$work/window.xwd" 2> /dev/null
    python3 "$here/xwd_to_png.py" "$shots/$(printf '%02d_%s.png' $shot_count "$2")" $(screen_layers) \
        "$work/window.xwd" "$x" "$y" || bad "screenshot $2"
}
# The middle line of the rows of window $1 that show the selection's blue
# over most of the width.
selected_row() {
    xwd -id "$1" -silent > "$work/rows.xwd" 2> /dev/null || { echo 0; return; }
    python3 - "$here" "$work/rows.xwd" << 'PY'
import sys
sys.path.insert(0, sys.argv[1])
from xwd_to_png import read_xwd
w, h, raw = read_xwd(open(sys.argv[2], "rb").read())
rows = []
for y in range(h):
    row = raw[y * (3 * w + 1) + 1:(y + 1) * (3 * w + 1)]
    blue = sum(1 for x in range(0, 3 * w, 3) if row[x + 2] > 150 and row[x] < 100)
    if blue > w // 2:
        rows.append(y)
print(rows[len(rows) // 2] if rows else 0)
PY
}
# The pixels of a window's dump whose colour is within 40 of r g b.
pixels_of() {
    xwd -id "$1" -silent > "$work/pixels.xwd" 2> /dev/null || { echo 0; return; }
    python3 - "$here" "$work/pixels.xwd" "$2" "$3" "$4" << 'PY'
import sys
sys.path.insert(0, sys.argv[1])
from xwd_to_png import read_xwd
w, h, raw = read_xwd(open(sys.argv[2], "rb").read())
want = tuple(int(v) for v in sys.argv[3:6])
n = 0
for y in range(h):
    row = raw[y * (3 * w + 1) + 1:(y + 1) * (3 * w + 1)]
    for x in range(0, 3 * w, 3):
        if all(abs(row[x + i] - want[i]) <= 40 for i in range(3)):
            n += 1
print(n)
PY
}

# ---- 1. A double click on a message opens the coloured source view ---------
start_app -I. "$name"
wait_for 15 main_window > /dev/null || { bad "zebwin shows no main window"; cat "$work/app.log"; exit 1; }
main=$(main_window)
sleep 1
xdotool mousemove --window "$main" 30 40 click 1   # the sign-on goes
focus_main
xdotool key F5
wait_for 60 test -s "$proj/ZEB.LST" || bad "the run wrote no ZEB.LST"
sleep 1
focus_main
xdotool key Home
sleep 0.5
shot messages
# The pane's lines from its top: the sign-on, a blank, the mode, the
# source, then the position (the fifth line).
pos_x=200 pos_y=111   # 14-pixel lines below the 48 pixels of menu and progress pane
xdotool mousemove --window "$main" $pos_x $pos_y click --repeat 2 --delay 80 1
if wait_for 15 view_shown; then
    sleep 1
    view=$(named "$view_title" '^ZEBWIN: ')
    shot source_view
    active=$(xdotool getactivewindow 2> /dev/null)
    [ "$active" == "$main" ] && ok "the source view opens without taking the focus" ||
        bad "the focus went to window $active (main $main, view $view)"
    comment=$(pixels_of "$view" 35 142 35) keyword=$(pixels_of "$view" 255 0 0)
    string=$(pixels_of "$view" 0 0 255)
    [ "$comment" -gt 200 ] && [ "$keyword" -gt 100 ] && [ "$string" -gt 100 ] &&
        ok "the view is coloured: $comment comment, $keyword keyword, $string string pixels" ||
        bad "colours missing: $comment comment, $keyword keyword, $string string pixels"
else
    bad "the double click opened no source view"
fi

# ---- 2. Read Init File turns the external viewer on -------------------------
# choose_file TITLE PATH: the file dialog of that title takes PATH.
choose_file() {
    if wait_for 10 dialog_shown "$1"; then
        sleep 0.5
        xdotool windowactivate --sync "$(named "$1" .)" 2> /dev/null
        xdotool key ctrl+a; xdotool type --delay 20 -- "$2"; sleep 0.3
        shot_of "$(named "$1" .)" "$3"
        xdotool key Return
        wait_for 10 dialog_gone "$1" || bad "the file dialog \"$1\" stays"
    else
        bad "no file dialog \"$1\""
    fi
}
focus_main
keys alt+i r
choose_file "Read Init File" "$proj/viewer.ini" read_init_file
sleep 2   # the file is read, its notices shown
focus_main
keys alt+n s
ok_dialog "Source View" source_view_options
focus_main
xdotool mousemove --window "$main" $pos_x $pos_y click --repeat 2 --delay 80 1
if wait_for 15 test -e "$record"; then
    printf '%s\0' --line "$line" "$src" > "$work/expected.args"
    if cmp -s "$record" "$work/expected.args"; then
        ok "the double click started the viewer with --line $line and the file name as one argument"
    else
        bad "the viewer got: $(tr '\0' '|' < "$record")"
    fi
else
    bad "the double click did not start the external viewer"
fi
sleep 0.5
shot viewer_started

# ---- 3. Option dialogs opened and OK'd, their values written ----------------
focus_main
keys alt+f m
# Return makes a new line in the text: a click on OK, left of Cancel at the
# dialog's lower right corner.
click_ok() {
    local WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$(named "Manual Input" .)")"
    xdotool mousemove --window "$(named "Manual Input" .)" $((WIDTH - 137)) $((HEIGHT - 23)) click 1
}
ok_keys=click_ok
ok_dialog "Manual Input" manual_input xdotool type --delay 20 -- "-N"
ok_keys=
focus_main
keys alt+o e
if wait_for 10 dialog_shown "ZEB Option Selection"; then
    sleep 0.5
    options=$(named "ZEB Option Selection" .)
    xdotool windowactivate --sync "$options" 2> /dev/null
    xdotool type --delay 30 -- "-Wl"; sleep 0.3
    shot_of "$options" edit_options
    # A double click on the row the typing selected (the highlight's middle).
    y=$(selected_row "$options")
    xdotool mousemove --window "$options" 60 "$y" click --repeat 2 --delay 80 1
    ok_dialog "Warning Level (option -Wlevel)" warning_level xdotool key 3
    xdotool windowactivate --sync "$options" 2> /dev/null
    shot_of "$options" edit_options_after
    xdotool key Return
    wait_for 10 dialog_gone "ZEB Option Selection" || bad "Edit Options stays after OK"
else
    bad "Edit Options opens no dialog"; shot no_options
fi
focus_main
keys alt+i w
choose_file "Write Init File" "$work/written.ini" write_init_file
if wait_for 10 test -s "$work/written.ini"; then
    for want in "option_W=3" "option_external_sourceview=1" \
                "option_external_sourceview_application=$work/viewer/record --line %d %s" "1=-N" "1=$src"; do
        grep -qxF "$want" "$work/written.ini" && ok "written: $want" || bad "not written: $want"
    done
else
    bad "Write Init File wrote nothing"
fi
focus_main
keys alt+f x
sleep 1
app_gone || { answer=$(named "Selected options may have changed but not saved!" .) && xdotool windowactivate --sync "$answer" && xdotool key y; }
wait_for 15 app_gone && ok "zebwin ends" || { bad "zebwin does not end"; shot no_end; }
app_pid=
echo "screenshots: $shots"
exit $fail
