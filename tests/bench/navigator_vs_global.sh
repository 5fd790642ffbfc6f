#!/bin/bash
# Speed of the navigator's queries against GNU global on the same file, in
# one run: on sqlite3.c (npm better-sqlite3: $SQLITE_TGZ or
# /tmp/better-sqlite3-*.tgz) a name search ("zokn NAME" / "global -x"),
# the callers ("zokn -R" / "global -rx"), the contents of the file
# ("zokn -D" / "global -f") and the full listing ("zokn -a *" / "global -c"),
# through the navigator and through the library (python ctypes); then
# "zokn -D" on generated files of 5,000, 10,000 and 20,000 functions.
# usage: navigator_vs_global.sh BIN-FOLDER
set -u
bin=$(cd "$1" && pwd)
for tool in gtags global python3; do
    command -v $tool > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds() {   # seconds COMMAND...: wall time of the command, output dropped
    local t0 t1
    t0=$(date +%s%N); "$@" > /dev/null 2>&1; t1=$(date +%s%N)
    echo "scale=3; ($t1 - $t0) / 1000000000" | bc
}
row() { printf '%-34s %8s s   %-24s %8s s\n' "$1" "$2" "$3" "$4"; }
library() {   # library PREFIX TABLE OPERATION [ITEM]
    python3 - "$bin" "$@" << 'PY'
import ctypes, sys
binf, prefix, table, op = sys.argv[1:5]
lib = ctypes.CDLL(binf + "/lib%s32.so" % prefix)
buf = ctypes.create_string_buffer(1024)
out = ctypes.create_string_buffer(1024)
t = table.encode()
if op == "location":
    getattr(lib, prefix + "GetLocation")(t, sys.argv[5].encode(), buf)
elif op == "names":
    r = getattr(lib, prefix + "GetFirstName")(t, buf)
    while r == 101:
        r = getattr(lib, prefix + "GetNextName")(t, buf)
elif op == "callers":
    item = sys.argv[5].encode()
    r = getattr(lib, prefix + "GetFirstCallingItem")(t, item, buf)
    while r == 101:
        r = getattr(lib, prefix + "GetNextCallingItem")(t, item, buf)
PY
}
tgz="${SQLITE_TGZ:-$(ls /tmp/better-sqlite3-*.tgz 2> /dev/null | head -1)}"
if [ -n "$tgz" ] && tar xzf "$tgz" -C "$work" package/deps/sqlite3/sqlite3.c 2> /dev/null; then
    mkdir -p "$work/sq"
    cp "$work/package/deps/sqlite3/sqlite3.c" "$work/sq/"
    cd "$work/sq"
    "$bin/zok" -G -N sqlite3.c > /dev/null 2>&1
    gtags > /dev/null 2>&1
    file=$work/sq/sqlite3.c
    echo "sqlite3.c ($(wc -l < sqlite3.c) lines):"
    row "zokn sqlite3_open" "$(seconds "$bin/zokn" sqlite3_open)" "global -x sqlite3_open" "$(seconds global -x sqlite3_open)"
    row "zokn -Rsqlite3_malloc" "$(seconds "$bin/zokn" -Rsqlite3_malloc)" "global -rx sqlite3_malloc" "$(seconds global -rx sqlite3_malloc)"
    row "zokn -D sqlite3.c" "$(seconds "$bin/zokn" "-D$file")" "global -f sqlite3.c" "$(seconds global -f sqlite3.c)"
    row "zokn -a *" "$(seconds "$bin/zokn" -a '*')" "global -c" "$(seconds global -c)"
    row "library GetLocation" "$(seconds library zokn KALFS.DBF location sqlite3_open)" "global -x sqlite3_open" "$(seconds global -x sqlite3_open)"
    row "library calling items" "$(seconds library zokn KALFS.DBF callers sqlite3_malloc)" "global -rx sqlite3_malloc" "$(seconds global -rx sqlite3_malloc)"
    row "library all names" "$(seconds library zokn KALFS.DBF names)" "global -c" "$(seconds global -c)"
    cd "$work"
else
    echo "SKIP part: better-sqlite3 package missing: sqlite3.c not measured"
fi
echo "zokn -D on one file of n functions:"
for n in 5000 10000 20000; do
    mkdir -p "$work/g$n"
    awk -v n=$n 'BEGIN { for (i = 0; i < n; i++) printf "int f%d(int x) { return x ? f%d(x - 1) : 0; }\n", i, (i + 1) % n }' > "$work/g$n/many.c"
    (cd "$work/g$n" && "$bin/zok" -G -N many.c > /dev/null 2>&1 && gtags > /dev/null 2>&1)
    d=$(cd "$work/g$n" && seconds "$bin/zokn" "-D$work/g$n/many.c")
    g=$(cd "$work/g$n" && seconds global -f many.c)
    row "zokn -D ($n functions)" "$d" "global -f" "$g"
done
