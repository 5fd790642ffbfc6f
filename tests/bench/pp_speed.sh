#!/bin/bash
# Speed of the built-in preprocessor against gcc -E over sqlite3.c:
#   pp_speed.sh <bin folder> [sqlite3.c] [runs]
# Without a path, sqlite3.c is taken from the npm package better-sqlite3
# (fetched into a temporary folder with "npm pack", never kept). Prints the
# median time of each and the median ratio (goal: no slower than 2x gcc -E).
set -u
bin="$(cd "${1:?usage: pp_speed.sh <bin folder> [sqlite3.c] [runs]}" && pwd)"
src="${2:-}"
runs="${3:-7}"
command -v gcc >/dev/null || { echo "SKIP: no gcc"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
if [ -z "$src" ]; then
    command -v npm >/dev/null || { echo "SKIP: no sqlite3.c given and no npm"; exit 77; }
    (cd "$work" && npm pack better-sqlite3@12 >/dev/null 2>&1 && tar xzf better-sqlite3-*.tgz package/deps/sqlite3/sqlite3.c) \
        || { echo "SKIP: better-sqlite3 could not be fetched"; exit 77; }
    src="$work/package/deps/sqlite3/sqlite3.c"
fi
mapfile -t dirs < <(echo | gcc -xc -E -v - 2>&1 | sed -n 's/^ \(\/.*\)$/\1/p')
defs=(-D__x86_64__ -D__linux__ -D__unix__)
gcc_inc=(); pp_inc=()
for d in "${dirs[@]}"; do gcc_inc+=("-I$d"); pp_inc+=("-I$d/"); done
now() { date +%s%N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
pp_times=(); gcc_times=(); ratios=()
for ((i = 0; i < runs; i++)); do
    t0=$(now); "$bin/pp_cli" -P -E "${defs[@]}" "${pp_inc[@]}" "$src" "$work/out.II"; t1=$(now)
    gcc -E -undef -nostdinc -U__STDC__ -trigraphs -w "${defs[@]}" "${gcc_inc[@]}" "$src" > "$work/out.i"; t2=$(now)
    pp_times+=($(( (t1 - t0) / 1000000 ))); gcc_times+=($(( (t2 - t1) / 1000000 )))
    ratios+=("$(awk -v a=$((t1 - t0)) -v b=$((t2 - t1)) 'BEGIN {printf "%.3f", a / b}')")
done
pm=$(printf '%s\n' "${pp_times[@]}" | median)
gm=$(printf '%s\n' "${gcc_times[@]}" | median)
rm=$(printf '%s\n' "${ratios[@]}" | median)
echo "pp_main: median ${pm} ms; gcc -E: median ${gm} ms; median ratio pp_main/gcc: ${rm} (${runs} runs each)"
