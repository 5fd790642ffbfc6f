#!/bin/bash
# The console navigator's questions at a real terminal (tmux), typed as a
# person would with send-keys and read back with capture-pane: N, Y and Q
# answer the edit questions and Y starts the editor at the item; Ctrl+C at
# a question quits it, and a termination signal while a question waits ends
# the program; after each the terminal echoes again (stty -a shows "echo"
# and "icanon"). Exits 77 when tmux is missing.
set -u
bin=$(cd "$1" && pwd)
tests=$(cd "$2" && pwd)
command -v tmux > /dev/null || { echo "SKIP: tmux is not installed"; exit 77; }
for p in zeb zebn; do [ -x "$bin/$p" ] || { echo "SKIP: $p not built"; exit 77; }; done

work=$(mktemp -d)
session=navterm$$
socket=$work/tmux.sock
cases=0
cleanup() {
    tmux -S "$socket" kill-server 2> /dev/null
    rm -rf "$work"
}
trap cleanup EXIT
fail=0
ok() { echo "ok   $*"; }
bad() { echo "FAIL $*"; fail=1; }

cp "$tests"/fixtures/stree/database/*.c "$tests"/fixtures/stree/database/*.h "$work/"
(cd "$work" && "$bin/zeb" -G -N -I. draw.c undo.c > /dev/null) || { echo "FAIL: no database"; exit 1; }
cat > "$work/editor.sh" << EOS
#!/bin/sh
for a in "\$@"; do echo "[\$a]"; done >> "$work/edited"
EOS
chmod +x "$work/editor.sh"

# Each case runs under a plain sh (no line editor that would mend the
# terminal afterwards), then records the terminal's mode.
t() { tmux -S "$socket" send-keys -t "$session" "$@"; }
screen() { tmux -S "$socket" capture-pane -p -t "$session" -S -200; }
wait_for_text() {   # wait_for_text SECONDS TEXT
    local end=$((SECONDS + $1))
    while [ $SECONDS -lt $end ]; do screen | grep -qF -- "$2" && return 0; sleep 0.1; done
    return 1
}
# Each case gets a server of its own: a new server on the socket of one
# that is still shutting down can be refused ("server exited unexpectedly").
start_case() {   # start_case ZEBN-WORDS...
    tmux -S "$socket" kill-server 2> /dev/null
    cases=$((cases + 1))
    socket=$work/tmux$cases.sock
    rm -f "$work/stty"
    printf '%s\n' "cd '$work' || exit 1" \
        "'$bin/zebn' \"\$@\"; echo exit-\$?" \
        "stty -a > '$work/stty'; echo stty-done; sleep 60" > "$work/case.sh"
    local words=""
    for w in "$@"; do words="$words '$w'"; done
    local try
    for try in 1 2 3; do
        tmux -S "$socket" new-session -d -s "$session" -x 160 -y 40 \
            "env -i PATH=/usr/bin:/bin HOME=$work TERM=xterm sh $work/case.sh $words" && return 0
        sleep 1
    done
    echo "tmux would not start a session"
}
# The terminal's mode after the navigator: echo and canonical input on.
terminal_sane() {   # terminal_sane NAME
    wait_for_text 5 "stty-done" || { bad "$1: no terminal mode recorded"; return; }
    if grep -qw -- "-echo" "$work/stty" || grep -qw -- "-icanon" "$work/stty" || ! grep -qw "echo" "$work/stty"; then
        bad "$1: the terminal is left without echo: $(grep -o -- '-\?echo\b\|-\?icanon' "$work/stty" | tr '\n' ' ')"
    else
        ok "$1: the terminal echoes again"
    fi
}

# ---- Y, N and Q ----------------------------------------------------------------
start_case -e "-E$work/editor.sh +%d %s" 'struct*'
if wait_for_text 10 "'struct canvas' found - edit? (Y[es] N[o] Q[uit])"; then
    t n
    wait_for_text 5 "'struct list_node' found - edit?" || bad "no second question after N"
    t y
    wait_for_text 5 "'struct point' found - edit?" || bad "no third question after Y"
    t q
    if wait_for_text 5 "exit-101"; then ok "N, Y, Q answered; exit code 101"; else bad "no exit code 101"; screen; fi
    [ "$(cat "$work/edited" 2> /dev/null)" == "[+9]
[$work/draw.c]" ] && ok "Y started the editor at struct list_node" || bad "editor got: $(cat "$work/edited" 2> /dev/null)"
    screen | grep -F "found - edit?" | sed 's/^/     /'
else
    bad "no question"; screen
fi
terminal_sane "after Y, N, Q"

# ---- Ctrl+C at a question ------------------------------------------------------------
start_case -e "-E$work/editor.sh %s" 'struct*'
if wait_for_text 10 "'struct canvas' found - edit?"; then
    t C-c
    wait_for_text 5 "exit-101" && ok "Ctrl+C at a question quits (exit code 101)" || { bad "Ctrl+C: no end"; screen; }
else
    bad "no question for Ctrl+C"
fi
terminal_sane "after Ctrl+C"

# ---- A termination signal while a question waits --------------------------------
start_case -e "-E$work/editor.sh %s" 'struct*'
if wait_for_text 10 "'struct canvas' found - edit?"; then
    pid=$(pgrep -n -f "^$bin/zebn -e")
    if [ -n "$pid" ]; then
        kill -TERM "$pid"
        wait_for_text 5 "exit-143" && ok "SIGTERM at a question ends zebn (status 143)" || { bad "SIGTERM: no end"; screen; }
    else
        bad "zebn not found for SIGTERM"
    fi
else
    bad "no question for SIGTERM"
fi
terminal_sane "after SIGTERM"
exit $fail
