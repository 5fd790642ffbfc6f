#!/bin/bash
# End-to-end check of the zeb console program: help, illegal option and a run
# with nothing to do. First argument: the folder of the built programs.
set -u
bin="${1:?usage: zeb_cli.sh <bin folder> [tests folder]}"
bin="$(cd "$bin" && pwd)" || { echo "no folder $1"; exit 1; }
zeb="$bin/zeb"
[ -x "$zeb" ] || { echo "no program $zeb"; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
unset ZEB
failures=0

# check <name> <expected exit code> <expected text (grep -F)> -- <arguments>
check() {
    local name="$1" expected_rc="$2" expected_text="$3"
    shift 4
    local out rc
    out="$("$zeb" "$@" 2>&1)"
    rc=$?
    if [ "$rc" -ne "$expected_rc" ]; then
        echo "FAIL $name: exit code $rc, expected $expected_rc"
        failures=$((failures + 1))
    fi
    if ! grep -qF -- "$expected_text" <<<"$out"; then
        echo "FAIL $name: output lacks '$expected_text'"
        echo "$out" | head -20
        failures=$((failures + 1))
    fi
    if ! head -1 <<<"$out" | grep -q "^ZEB "; then
        echo "FAIL $name: no banner line"
        failures=$((failures + 1))
    fi
}

check "no arguments" 0 "---- SOURCE ANALYSIS OPTIONS ----" --
check "grouped help" 1 "---- MISC. OPTIONS ----" -- -?
check "sorted help" 1 "Syntax: ZEBWIN [options [\$cmdfile]] <[+]file> <@filelist>" -- -??
check "illegal option" 1 "illegal option 'k' (use option -? for help)" -- -k
check "nothing to do" 0 "nothing to do!" -- nosuch.c

# The sorted help starts with the syntax line and then -Bsizes; the grouped
# help begins with the syntax line and the first group heading.
sorted="$("$zeb" -?? 2>&1 | sed -n 3,4p)"
if [ "$sorted" != "$(printf 'Syntax: ZEBWIN [options [$cmdfile]] <[+]file> <@filelist>\n-Bsizes\tredefine values of basic type/pointer type sizes for preprocessor,')" ]; then
    echo "FAIL sorted help order: $sorted"
    failures=$((failures + 1))
fi
# No output file is written by any of these runs.
if [ -e ZEB.LST ]; then
    echo "FAIL: ZEB.LST written"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] && echo "zeb command line: all checks passed"
exit $(( failures > 0 ))
