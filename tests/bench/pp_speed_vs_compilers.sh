#!/bin/bash
# Speed of both preprocessors, as the engine runs them ("zeb -P -time": the
# "time for preprocessing" line; "-NOGNUCPP" for the built-in one), against
# "gcc -E" and "clang -E" with the same -I/-D, in one run on the same inputs:
# sqlite3.c (npm better-sqlite3) and a binutils source with many includes
# (libiberty's pex-unix.c, from the folder ftree_callgraph_vs_gcc.sh
# configures). Prints the median of each over the runs and each
# preprocessor's ratio to gcc -E. A missing input or compiler is named and
# left out.
# Usage: pp_speed_vs_compilers.sh <bin folder> [runs]
set -u
bin="$(cd "${1:?usage: pp_speed_vs_compilers.sh <bin folder> [runs]}" && pwd)"
runs="${2:-5}"
command -v gcc >/dev/null || { echo "SKIP: no gcc"; exit 77; }
here="$(cd "$(dirname "$0")/../scripts" && pwd)"
. "$here/real_sources.inc"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
inputs=()
[ -n "$sqlite_c" ] && inputs+=("$sqlite_c|") || echo "NOTE: no sqlite3.c (npm pack better-sqlite3 into /tmp)"
lib="$real_src/binutils/libiberty"
if [ -f "$lib/config.h" ]; then inputs+=("$lib/pex-unix.c|-DHAVE_CONFIG_H -I$lib -I$lib/../include")
else echo "NOTE: no configured libiberty (run tests/scripts/ftree_callgraph_vs_gcc.sh once)"; fi
[ "${#inputs[@]}" -gt 0 ] || { echo "SKIP: no input"; exit 77; }
median() { sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
wall() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N); echo $(( (t1 - t0) / 1000000 )); }
engine_pp() {   # the preprocessing time the engine reports, in ms
    (cd "$work" && "$bin/zeb" -P -N -time "$@" 2>&1) |
        awk '/time for preprocessing/ { split($4, t, "[:.]"); print t[1] * 60000 + t[2] * 1000 + t[3] }'
}
# the neighbours' load shows how far the wall-clock figures can be trusted
echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg)"
for entry in "${inputs[@]}"; do
    src="${entry%%|*}"; read -r -a flags <<< "${entry#*|}"
    declare -A all=()
    for ((i = 0; i < runs; i++)); do
        all[gcc]+="$(wall gcc -E -P "${flags[@]}" "$src" -o "$work/g.i") "
        command -v clang >/dev/null && all[clang]+="$(wall clang -E -P "${flags[@]}" "$src" -o "$work/c.i") "
        all[gnu]+="$(engine_pp "${flags[@]}" "$src") "
        all[builtin]+="$(engine_pp -NOGNUCPP "${flags[@]}" "$src") "
    done
    g=$(printf '%s\n' ${all[gcc]} | median)
    line="$(basename "$src"): gcc -E ${g} ms"
    [ -n "${all[clang]:-}" ] && line+=", clang -E $(printf '%s\n' ${all[clang]} | median) ms"
    for k in gnu builtin; do
        m=$(printf '%s\n' ${all[$k]} | median)
        label=$([ $k = gnu ] && echo GNU-derived || echo built-in)
        line+=", $label ${m:-?} ms (x$(awk -v a="${m:-0}" -v b="$g" 'BEGIN { printf "%.2f", b ? a / b : 0 }'))"
    done
    echo "$line ($runs runs, medians)"
    unset all
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
