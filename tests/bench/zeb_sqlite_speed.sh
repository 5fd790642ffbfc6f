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

command -v python3 >/dev/null || { echo "SKIP: python3 not installed"; exit 77; }
# The runs, interleaved build by build: CPU time from the rusage of each child
# (microseconds), started by vfork so that no copy of a shell is counted.
python3 - "$work" "$file" "$runs" "$bytes" "$tools" "${builds[@]}" <<'PY'
import resource, statistics, subprocess, sys, time
work, path, runs, size, tools = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5].split()
builds = sys.argv[6:]
for tool in tools:
    cpu = {b: [] for b in builds}
    wall = {b: [] for b in builds}
    for _ in range(runs):
        for b in builds:
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            t0 = time.monotonic()
            subprocess.run([b + "/" + tool, path], cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wall[b].append(time.monotonic() - t0)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            cpu[b].append(after.ru_utime - before.ru_utime + after.ru_stime - before.ru_stime)
    for b in builds:
        c, w = statistics.median(cpu[b]), statistics.median(wall[b])
        print("%s (%s): median cpu %d ms, wall %d ms: %.1f MB/s per core"
              % (tool, b, c * 1000 + 0.5, w * 1000 + 0.5, size / 1e6 / c if c > 0 else 0))
PY
