#!/bin/bash
# Speed of "zeb -C++ -b -oom" (class depths and metrics, inheritance graph,
# relationship list, ZEBOOM.TXT) over googletest's headers against
# "ctags -R" on the same tree, best of three runs each, and their ratio
# (below 1: zeb is faster).
# Usage: zeb_oom_vs_ctags.sh BINDIR
set -u
bin="$(cd "$1" && pwd)"
include=/usr/src/googletest/googletest/include
command -v ctags >/dev/null || { echo "SKIP: ctags not installed (universal-ctags)"; exit 77; }
[ -d "$include/gtest" ] || { echo "SKIP: googletest headers missing (googletest)"; exit 77; }
[ -x "$bin/zeb" ] || { echo "missing $bin/zeb"; exit 1; }
. "$(dirname "$0")/best_of.inc"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '#include <gtest/gtest.h>\n#include <gtest/gtest-spi.h>\n' > all.cpp
zeb_ms=$(best "$bin/zeb" -C++ -b -oom -W0 "-I$include" all.cpp)
[ -s ZEBOOM.TXT ] || { echo "zeb wrote no ZEBOOM.TXT"; exit 1; }
ctags_ms=$(best ctags -R -o "$work/tags" "$include")
echo "zeb -C++ -b -oom: ${zeb_ms} ms ($(grep -c '^class ' ZEBOOM.TXT) classes measured)"
echo "ctags -R:         ${ctags_ms} ms"
awk -v z="$zeb_ms" -v c="$ctags_ms" 'BEGIN { printf "ratio zeb/ctags: %.2f\n", (c > 0 ? z / c : 0) }'
