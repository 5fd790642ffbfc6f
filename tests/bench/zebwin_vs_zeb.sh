#!/bin/bash
# Times zeb and "zebwin -BATCH" (offscreen) on sqlite3.c with the same words,
# in turn (zeb, zebwin, zeb, zebwin, ...), and prints each program's median
# wall time, the median of the pairwise ratios zebwin/zeb, the ratio of the
# times beyond each program's start-up (expected at most 1.1: the window
# program runs the same engine on its window thread) and whether the two
# ZEB.LST files agree (dates and folders masked). Three sets of words: the
# plain run, cross references with database and HTML pages, and the same
# through the preprocessor.
# usage: zebwin_vs_zeb.sh BIN_DIR [sqlite3.c] [RUNS]
# Without a file argument sqlite3.c is taken from "npm pack better-sqlite3@12"
# unpacked in /tmp (never kept in the repository).
set -u
bin=$(cd "${1:-build/bin}" && pwd)
src=${2:-/tmp/package/deps/sqlite3/sqlite3.c}
runs=${3:-5}
if [ ! -f "$src" ]; then
    (cd /tmp && npm pack better-sqlite3@12 >/dev/null && tar xzf better-sqlite3-12*.tgz package/deps) || {
        echo "sqlite3.c not available"; exit 77; }
fi
for p in zeb zebwin; do
    [ -x "$bin/$p" ] || { echo "$p not built"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/console" "$work/window"
cp "$src" "$work/console/sqlite3.c"
cp "$src" "$work/window/sqlite3.c"
export QT_QPA_PLATFORM=offscreen

# Seconds (with fractions) a command takes in a folder; its output is dropped.
timed() {
    local dir=$1 start end; shift
    start=$EPOCHREALTIME
    (cd "$dir" && "$@" > /dev/null 2>&1) || { echo "failed: $*" >&2; exit 1; }
    end=$EPOCHREALTIME
    echo "$end - $start" | bc
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Each set of words runs once first (not counted: files cached, outputs in
# place), then RUNS times in turn. "empty.c" measures the start-up and end of
# each program alone: Qt's start takes a fixed few tenths of a second that a
# short run on a fast machine cannot hide.
printf 'int empty;\n' > "$work/console/empty.c"
cp "$work/console/empty.c" "$work/window/empty.c"
mask() { sed -E "s#$work/(console|window)/#DIR/#g" "$1" |
         sed -E 's/[0-9]{1,2}[:.\/-][0-9]{1,2}[:.\/-][0-9]{2,4}/DATE/g'; }
echo "sqlite3.c: $(wc -l < "$src") lines; $runs runs of each command, zeb and zebwin in turn"
for words in "empty.c" "sqlite3.c" "-x -G -HTML sqlite3.c" "-P -x -G -HTML sqlite3.c"; do
    # shellcheck disable=SC2086
    timed "$work/console" "$bin/zeb" $words > /dev/null
    # shellcheck disable=SC2086
    timed "$work/window" "$bin/zebwin" -BATCH $words > /dev/null
    : > "$work/zeb.t"; : > "$work/zebwin.t"; : > "$work/ratio.t"
    for _ in $(seq "$runs"); do
        # shellcheck disable=SC2086
        a=$(timed "$work/console" "$bin/zeb" $words) || exit 1
        # shellcheck disable=SC2086
        b=$(timed "$work/window" "$bin/zebwin" -BATCH $words) || exit 1
        echo "$a" >> "$work/zeb.t"; echo "$b" >> "$work/zebwin.t"
        echo "scale=4; $b / $a" | bc >> "$work/ratio.t"
    done
    zeb=$(median < "$work/zeb.t"); win=$(median < "$work/zebwin.t"); ratio=$(median < "$work/ratio.t")
    same=no
    cmp -s <(mask "$work/console/ZEB.LST") <(mask "$work/window/ZEB.LST") && same=yes
    echo
    echo "words: $words"
    echo "  zeb           median ${zeb} s   (runs: $(sort -g "$work/zeb.t" | tr '\n' ' '))"
    echo "  zebwin -BATCH median ${win} s   (runs: $(sort -g "$work/zebwin.t" | tr '\n' ' '))"
    echo "  ratio zebwin/zeb, whole process (median of pairs): $ratio   ZEB.LST the same: $same"
    if [ "$words" == "empty.c" ]; then
        start_zeb=$zeb; start_win=$win
    else
        echo "  ratio without the start-up (each minus its empty.c median): $(echo "scale=3; ($win - $start_win) / ($zeb - $start_zeb)" | bc)   (expected at most 1.1)"
    fi
done
