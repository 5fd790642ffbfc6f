#!/usr/bin/env bash
# zeb -C++ on googletest's gtest-all.cc against clang -fsyntax-only with the
# same include directories, in one run (aim: a tenth of clang's time); and zeb
# over /usr/include/c++/12/complex.h with the system include directories
# (aim: under a second).
# Usage: gtest_speed.sh [zeb binary]
set -u
ZEB=$(realpath "${1:-build/bin/zeb}")
G=/usr/src/googletest/googletest
[ -f $G/src/gtest-all.cc ] || { echo "SKIP: googletest sources missing (setup.sh installs googletest)"; exit 77; }
command -v clang++ >/dev/null || { echo "SKIP: clang++ missing"; exit 77; }
SYS="/usr/include/c++/12 /usr/include/x86_64-linux-gnu/c++/12 /usr/include/c++/12/backward
     /usr/lib/gcc/x86_64-linux-gnu/12/include /usr/include/x86_64-linux-gnu /usr/include"
zinc="-I"; cinc="-nostdinc -nostdinc++"
for d in $G $G/include $SYS; do zinc="$zinc -I$d"; cinc="$cinc -I$d"; done
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work"
now() { date +%s.%N; }
t0=$(now); "$ZEB" -C++ -N $zinc $G/src/gtest-all.cc >zeb.out 2>&1; t1=$(now)
clang++ -fsyntax-only $cinc $G/src/gtest-all.cc >clang.out 2>&1; t2=$(now)
"$ZEB" -C++ -N -I $(for d in $SYS; do printf -- "-I%s " $d; done) /usr/include/c++/12/complex.h >complex.out 2>&1; t3=$(now)
awk -v t0="$t0" -v t1="$t1" -v t2="$t2" -v t3="$t3" 'BEGIN {
  printf "gtest-all.cc: zeb %.2f s, clang -fsyntax-only %.2f s, ratio zeb/clang %.2f\n", t1 - t0, t2 - t1, (t1 - t0) / (t2 - t1)
  printf "complex.h with the system include directories: zeb %.2f s\n", t3 - t2 }'
