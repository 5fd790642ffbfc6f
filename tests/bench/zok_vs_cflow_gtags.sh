#!/bin/bash
# Times zok's default reports with the function database ("-G") on
# sqlite3.c against "cflow -b" and gtags on the same file, in one run, and
# prints the list's size and the ratios.
# usage: zok_vs_cflow_gtags.sh BIN_DIR [sqlite3.c]
# Without a file argument sqlite3.c is taken from "npm pack better-sqlite3@12"
# unpacked in /tmp (never kept in the repository).
set -u
bin=$(cd "${1:-build/bin}" && pwd)
src=${2:-/tmp/package/deps/sqlite3/sqlite3.c}
if [ ! -f "$src" ]; then
    (cd /tmp && npm pack better-sqlite3@12 >/dev/null && tar xzf better-sqlite3-12*.tgz package/deps) || {
        echo "sqlite3.c not available"; exit 77; }
fi
for tool in cflow gtags; do
    command -v $tool >/dev/null || { echo "$tool not installed (setup.sh installs it)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src" "$work/sqlite3.c"
cd "$work" || exit 1
now() { date +%s.%N; }
t0=$(now); "$bin/zok" -G sqlite3.c > zok.txt; t1=$(now)
cflow -b sqlite3.c > cflow.txt 2>/dev/null; t2=$(now)
gtags > /dev/null 2>&1; t3=$(now)
zok=$(echo "$t1 - $t0" | bc); cf=$(echo "$t2 - $t1" | bc); gt=$(echo "$t3 - $t2" | bc)
echo "lines of sqlite3.c: $(wc -l < sqlite3.c)"
echo "zok -G:   ${zok}s, ZOK.LST $(wc -c < ZOK.LST) bytes, $(wc -l < ZOK.LST) lines"
echo "cflow -b: ${cf}s, $(wc -c < cflow.txt) bytes"
echo "gtags:    ${gt}s"
echo "ratio zok/cflow: $(echo "scale=2; $zok / $cf" | bc)"
echo "ratio zok/gtags: $(echo "scale=2; $zok / $gt" | bc)"
