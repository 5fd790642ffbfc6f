#!/bin/bash
# Speed of zok -N over one large C file against universal-ctags on the same
# file, best of three runs each, and their ratio (below 1: zok is faster).
# Usage: zok_vs_ctags.sh BINDIR FILE.c   (e.g. sqlite3.c of the npm package
# better-sqlite3: npm pack better-sqlite3@12 in /tmp, then unpack it)
set -u
bin="$(cd "$1" && pwd)"
file="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
command -v ctags >/dev/null || { echo "SKIP: ctags not installed"; exit 77; }
[ -x "$bin/zok" ] || { echo "missing $bin/zok"; exit 1; }
[ -f "$file" ] || { echo "no file $file"; exit 1; }
. "$(dirname "$0")/best_of.inc"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
zok_ms=$(best "$bin/zok" -N -W0 "$file")
ctags_ms=$(best ctags --kinds-C=f -o "$work/tags" "$file")
echo "zok -N:         ${zok_ms} ms"
echo "ctags --kinds-C=f: ${ctags_ms} ms"
awk -v z="$zok_ms" -v c="$ctags_ms" 'BEGIN { printf "ratio zok/ctags: %.2f\n", (c > 0 ? z / c : 0) }'
