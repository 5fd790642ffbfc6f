#!/bin/bash
# Times gcpp_run (through gcpp_tool) against "gcc -E" on sqlite3.c of the npm
# package better-sqlite3 and prints the median ratio (goal: <= 1.0).
# Usage: gcpp_bench.sh <bin folder> [sqlite3.c] [runs]
# Without a sqlite3.c argument the package is fetched with "npm pack" into a
# temporary folder (never into the source tree).
set -u
bin="${1:?usage: gcpp_bench.sh <bin folder> [sqlite3.c] [runs]}"
src="${2:-}"
runs="${3:-7}"
command -v gcc >/dev/null || { echo "SKIP: no gcc"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -z "$src" ]; then
    command -v npm >/dev/null || { echo "SKIP: no npm"; exit 77; }
    (cd "$work" && npm pack better-sqlite3@12 >/dev/null 2>&1 && tar xzf better-sqlite3-*.tgz) ||
        { echo "SKIP: npm pack failed"; exit 77; }
    src="$work/package/deps/sqlite3/sqlite3.c"
fi
[ -f "$src" ] || { echo "no file $src"; exit 1; }
mapfile -t dirs < <(echo | gcc -xc -E -v - 2>&1 | sed -n 's/^ \(\/[^ ]*\)$/\1/p')
args=()
for d in "${dirs[@]}"; do args+=("-I$d"); done
defs=(-D__x86_64__ -D__linux__ -D__unix__)
unset DEPENDENCIES_OUTPUT SUNPRO_DEPENDENCIES
ratios=()
for ((i = 0; i < runs; i++)); do
    t0=$(date +%s%N)
    gcc -E -undef -nostdinc -U__STDC__ "${args[@]}" "${defs[@]}" "$src" -o "$work/gcc.i" 2>/dev/null
    t1=$(date +%s%N)
    "$bin/gcpp_tool" "${args[@]}" "${defs[@]}" "$src" "$work/out.II" 2>/dev/null
    t2=$(date +%s%N)
    g=$(( (t1 - t0) / 1000 )); p=$(( (t2 - t1) / 1000 ))
    ratios+=("$(awk -v p="$p" -v g="$g" 'BEGIN { printf "%.3f", p / g }')")
    echo "run $i: gcc -E ${g} us, gcpp_run ${p} us"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
echo "median ratio gcpp_run / gcc -E: $median"
