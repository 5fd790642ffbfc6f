#!/usr/bin/env bash
# zeb with its include directories against `ctags -R` and doxygen over the
# same multi-file C sources, in one run; prints the times and ratios.
# Usage: compare_tools.sh [zeb binary] [source folder]  (default: /usr/include,
# its top-level headers, with the system include directories)
set -u
ZEB=${1:-build/bin/zeb}
SRC=${2:-/usr/include}
for tool in ctags doxygen; do
  command -v $tool >/dev/null || { echo "SKIP: $tool missing (setup.sh installs it)"; exit 77; }
done
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src"; cp "$SRC"/*.h "$work/src/" 2>/dev/null
inc="-I -I$SRC -I/usr/include/x86_64-linux-gnu -I/usr/lib/gcc/x86_64-linux-gnu/12/include"
now() { date +%s.%N; }
ZEB=$(realpath "$ZEB")
t0=$(now); (cd "$work" && "$ZEB" -N $inc "src/*.h" >zeb.out 2>&1); t1=$(now)
(cd "$work" && ctags -R -f tags src >/dev/null 2>&1); t2=$(now)
cat > "$work/Doxyfile" <<DOX
INPUT = src
OUTPUT_DIRECTORY = dox
EXTRACT_ALL = YES
GENERATE_LATEX = NO
QUIET = YES
WARNINGS = NO
DOX
(cd "$work" && doxygen Doxyfile >/dev/null 2>&1); t3=$(now)
files=$(ls "$work/src" | wc -l)
awk -v t0="$t0" -v t1="$t1" -v t2="$t2" -v t3="$t3" -v n="$files" 'BEGIN {
  z = t1 - t0; c = t2 - t1; d = t3 - t2
  printf "%d files: zeb %.2f s, ctags -R %.2f s, doxygen %.2f s\n", n, z, c, d
  printf "ratios: zeb/ctags %.2f, zeb/doxygen %.2f\n", z / c, z / d }'
