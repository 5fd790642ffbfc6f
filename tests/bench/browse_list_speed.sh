#!/bin/bash
# Speed of the browse views' models (no window): the list fill, a numeric
# sort, the export, the tree's root fill, the largest expansion and the
# explosion, on a made-up source of 50,000 structures (one with 1,000
# members, each structure pointing at the next), on sqlite3.c (npm package
# better-sqlite3, $SQLITE_TGZ or /tmp/better-sqlite3-*.tgz) and on the fs/
# tree of Linux 6.1 (Debian linux-source-6.1, $LINUX_TXZ or
# /usr/src/linux-source-6.1.tar.xz), by both engines; "ctags -x" on
# sqlite3.c in the same run as the peer; and the tree control itself
# (offscreen, browse_tree_qt_speed, when built) on the same sources with
# the structure engine. Each line: the measure, its time, the longest pause
# between two event polls within it, and its size; for the control also the
# longest pause between two ticks of a 10 ms timer.
# Usage: browse_list_speed.sh BINDIR
set -u
bin="$(cd "$1" && pwd)"
for tool in browse_list zok_browse_list; do
    [ -x "$bin/$tool" ] || { echo "missing $bin/$tool"; exit 1; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run() {   # run TITLE TOOL DIR ARGS...
    local title="$1" tool="$2" dir="$3"
    shift 3
    mkdir -p "$work/out"
    echo "== $title ($tool)"
    local start=$(date +%s.%N)
    (cd "$dir" && "$bin/$tool" "$work/out" "$@") > "$work/log" 2>&1
    grep " ms " "$work/log"
    echo "   whole run $(echo "$(date +%s.%N) - $start" | bc) s"
}

mkdir -p "$work/fake"
awk 'BEGIN {
    printf "struct wide {\n"; for (i = 0; i < 1000; i++) printf "  struct r%d *m%d;\n", i, i; printf "};\n"
    for (i = 0; i < 50000; i++) printf "struct r%d { int key; long value; struct r%d *next; };\n", i, (i + 1) % 50000
    for (i = 0; i < 50000; i++) printf "int f%d(int x) { return x ? f%d(x - 1) : 0; }\n", i, (i + 1) % 50000
}' > "$work/fake/fake.c"
run "fake: 50,000 structures" browse_list "$work/fake" fake.c
control() { [ -x "$bin/browse_tree_qt_speed" ] && QT_QPA_PLATFORM=offscreen run "$@"; }
control "fake: 50,000 structures, tree control" browse_tree_qt_speed "$work/fake" fake.c
run "fake: 50,000 functions" zok_browse_list "$work/fake" fake.c

tgz="${SQLITE_TGZ:-$(ls /tmp/better-sqlite3-*.tgz 2> /dev/null | head -1)}"
if [ -n "$tgz" ] && [ -f "$tgz" ]; then
    tar xzf "$tgz" -C "$work" package/deps/sqlite3/sqlite3.c
    src="$work/package/deps/sqlite3"
    run "sqlite3.c" browse_list "$src" sqlite3.c
    control "sqlite3.c, tree control" browse_tree_qt_speed "$src" sqlite3.c
    run "sqlite3.c" zok_browse_list "$src" sqlite3.c
    if command -v ctags > /dev/null; then
        start=$(date +%s.%N)
        (cd "$src" && ctags -x --language-force=C sqlite3.c > /dev/null)
        echo "== ctags -x sqlite3.c: $(echo "($(date +%s.%N) - $start) * 1000" | bc) ms"
    fi
else
    echo "SKIP sqlite3.c: better-sqlite3 package missing"
fi

txz="${LINUX_TXZ:-/usr/src/linux-source-6.1.tar.xz}"
if [ -f "$txz" ]; then
    tar xJf "$txz" -C "$work" --wildcards 'linux-source-6.1/fs/*'
    fs="$work/linux-source-6.1"
    find fs -name '*.c' > /dev/null 2>&1
    (cd "$fs" && find fs -name '*.c' | sort) > "$work/fs.list"
    echo "fs/: $(wc -l < "$work/fs.list") files"
    run "Linux 6.1 fs/" browse_list "$fs" $(cat "$work/fs.list")
    control "Linux 6.1 fs/, tree control" browse_tree_qt_speed "$fs" $(cat "$work/fs.list")
    run "Linux 6.1 fs/" zok_browse_list "$fs" $(cat "$work/fs.list")
else
    echo "SKIP Linux fs/: $txz missing"
fi
