#!/bin/bash
# Include following over the system headers: every header that the system
# compiler reports for a small source ("gcc -M") must appear in the "-M"
# dependency list of zeb, which follows every #include whatever the
# conditionals say (so its list may hold more). Also checks that the include
# tree names the same files. First argument: the folder of the built programs.
set -u
bin="${1:?usage: deps_vs_gcc.sh <bin folder> [tests folder]}"
bin="$(cd "$bin" && pwd)" || { echo "no folder $1"; exit 1; }
zeb="$bin/zeb"
[ -x "$zeb" ] || { echo "no program $zeb"; exit 1; }
command -v gcc >/dev/null || { echo "SKIP: no gcc"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
unset ZEB INCLUDE

cat > main.c <<'SRC'
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <signal.h>
struct m { int i; };
SRC

# The compiler's own search list, in its order.
mapfile -t dirs < <(echo | gcc -xc -E -Wp,-v - 2>&1 | sed -n 's/^ \(\/.*\)$/\1/p')
[ "${#dirs[@]}" -gt 0 ] || { echo "SKIP: no include directories from gcc"; exit 77; }
args=()
for d in "${dirs[@]}"; do args+=("-I$d"); done

"$zeb" "${args[@]}" "-I*" -M -filetree main.c > run.txt 2>&1
rc=$?
[ "$rc" -eq 0 ] || { echo "FAIL: zeb exit code $rc"; tail -20 run.txt; exit 1; }

gcc -M main.c | tr ' \\' '\n\n' | grep '^/' | xargs -r -n1 realpath | sort -u > gcc.txt
awk '/SOURCE FILE - INCLUDE FILE DEPENDENCY/ {f = 1; next}
     /INCLUDE FILE HIERARCHY TREE/ {f = 0}
     f && /^        \// {print $1}' ZEB.LST | xargs -r -n1 realpath | sort -u > deps.txt
awk '/INCLUDE FILE HIERARCHY TREE/ {f = 1; next}
     f { for (i = 1; i <= NF; i++) if ($i ~ /^\//) print $i }' ZEB.LST | grep -v '/main\.c$' |
    xargs -r -n1 realpath | sort -u > tree.txt

failures=0
[ -s gcc.txt ] || { echo "FAIL: gcc listed no headers"; failures=$((failures + 1)); }
missing="$(comm -23 gcc.txt deps.txt)"
if [ -n "$missing" ]; then
    echo "FAIL: headers of gcc -M missing from the -M list:"
    echo "$missing"
    failures=$((failures + 1))
fi
if ! cmp -s deps.txt tree.txt; then
    echo "FAIL: the -M list and the include tree name different files"
    diff deps.txt tree.txt | head -20
    failures=$((failures + 1))
fi
echo "gcc: $(wc -l < gcc.txt) headers, zeb: $(wc -l < deps.txt) headers"
exit "$failures"
