#!/bin/bash
# Speed of the source view's two loads of a window deep in a large C file
# (plain and coloured, around LINE) against universal-ctags -x on the same
# file, best of three runs each, in one run.
# Usage: source_view_vs_ctags.sh BINDIR FILE.c [LINE]   (e.g. sqlite3.c of
# the npm package better-sqlite3 at line 269000)
set -u
bin="$(cd "$1" && pwd)"
file="$2"
line="${3:-269000}"
command -v ctags >/dev/null || { echo "SKIP: ctags not installed"; exit 77; }
[ -x "$bin/colour_dump" ] || { echo "missing $bin/colour_dump"; exit 1; }
[ -f "$file" ] || { echo "no file $file"; exit 1; }
. "$(dirname "$0")/best_of.inc"
plain_ms=$(best "$bin/colour_dump" --load "$line" plain "$file")
colour_ms=$(best "$bin/colour_dump" --load "$line" colour "$file")
ctags_ms=$(best ctags -x "$file")
"$bin/colour_dump" --load "$line" colour "$file"
echo "plain load at line $line:    ${plain_ms} ms"
echo "coloured load at line $line: ${colour_ms} ms"
echo "ctags -x:                    ${ctags_ms} ms"
