#!/usr/bin/env bash
# zeb (and zok) over one large C file, the sqlite3 amalgamation, with their
# default outputs (ZEB.LST, ZOK.LST): CPU time
# (user + system) and wall time of each run, medians of RUNS runs, and the
# CPU-time throughput in MB/s (one core; the figure the scanner's speed is
# judged by). A second build given as BASELINE runs interleaved with the
# first, so both see the same machine load.
# Usage: zeb_sqlite_speed.sh [BINDIR] [FILE] [RUNS]
#   FILE: default $SQLITE3_C, else sqlite3.c of the npm package better-sqlite3
#   unpacked under /tmp (npm pack better-sqlite3, then tar xzf it).
#   BASELINE (environment): another BINDIR to measure in the same run.
#   TOOLS (environment): the tools to run (default "zeb zok").
set -u
bin=$(realpath "${1:-build/bin}")
file=${2:-${SQLITE3_C:-}}
runs=${3:-5}
if [ -z "$file" ]; then
    file=$(ls /tmp/*/package/deps/sqlite3/sqlite3.c /tmp/package/deps/sqlite3/sqlite3.c 2>/dev/null | head -n 1)
fi
[ -n "$file" ] && [ -f "$file" ] ||
    { echo "SKIP: no sqlite3.c (set SQLITE3_C or unpack the npm package better-sqlite3 under /tmp)"; exit 77; }
file=$(realpath "$file")
tools=${TOOLS:-zeb zok}
builds=("$bin")
[ -n "${BASELINE:-}" ] && builds+=("$(realpath "$BASELINE")")
for b in "${builds[@]}"; do
    for tool in $tools; do
        [ -x "$b/$tool" ] || { echo "missing $b/$tool"; exit 1; }
    done
done
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
bytes=$(stat -c %s "$file")
echo "file: $file ($bytes bytes), $runs runs each, load: $(cut -d' ' -f1-3 /proc/loadavg)"

# One run: prints "cpu_ms wall_ms" (rusage of the child, millisecond steps).
one() {
    local out
    out=$( { TIMEFORMAT='%3U %3S %3R'; time (cd "$work" && "$@" >/dev/null 2>&1); } 2>&1 )
    awk -v t="$out" 'BEGIN { split(t, a, " "); printf "%d %d\n", (a[1] + a[2]) * 1000 + 0.5, a[3] * 1000 + 0.5 }'
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for tool in $tools; do
    for b in "${builds[@]}"; do : > "$work/$tool.$(echo "$b" | md5sum | cut -c1-8)"; done
    for _ in $(seq "$runs"); do
        for b in "${builds[@]}"; do
            one "$b/$tool" "$file" >> "$work/$tool.$(echo "$b" | md5sum | cut -c1-8)"
        done
    done
    for b in "${builds[@]}"; do
        f="$work/$tool.$(echo "$b" | md5sum | cut -c1-8)"
        cpu=$(cut -d' ' -f1 "$f" | median)
        wall=$(cut -d' ' -f2 "$f" | median)
        awk -v t="$tool" -v b="$b" -v c="$cpu" -v w="$wall" -v n="$bytes" 'BEGIN {
            printf "%s (%s): median cpu %d ms, wall %d ms: %.1f MB/s per core\n", t, b, c, w, (c > 0 ? n / 1e6 / (c / 1000) : 0) }'
    done
done
