#!/usr/bin/env bash
# zeb on the fs/ tree of the Linux sources (Debian's linux-source-6.1), in C
# and in C++ mode, against `ctags -R` on the same tree in the same run; then
# the growth of both modes from a quarter of the tree (every fourth source
# file) over a half to the whole tree. Each zeb run writes its list file.
# Usage: linux_fs.sh [zeb binary] [linux source tarball]
set -u
ZEB=$(realpath "${1:-build/bin/zeb}")
TARBALL=${2:-/usr/src/linux-source-6.1.tar.xz}
command -v ctags >/dev/null || { echo "SKIP: ctags missing (setup.sh installs it)"; exit 77; }
[ -f "$TARBALL" ] || { echo "SKIP: $TARBALL missing (apt-get install linux-source-6.1)"; exit 77; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
top=$(tar tf "$TARBALL" | head -1 | cut -d/ -f1)
tar xf "$TARBALL" -C "$work" --wildcards "$top/fs/*" || { echo "no fs/ in $TARBALL"; exit 1; }
cd "$work/$top"
find fs -name '*.c' | sort > "$work/all"
for k in 4 2; do
  mkdir -p "$work/part$k"
  awk -v k=$k 'NR % k == 1' "$work/all" | xargs -I{} cp --parents {} "$work/part$k/"
done
now() { date +%s.%N; }
# seconds of one zeb run over the .c files below a folder, outputs written
zeb_time() {
  local dir=$1; shift
  local out; out=$(mktemp -d -p "$work")
  local t0 t1; t0=$(now)
  (cd "$out" && "$ZEB" "$@" "+$dir/*.c" >zeb.out 2>&1)
  t1=$(now)
  [ -s "$out/ZEB.LST" ] || { echo "zeb wrote no ZEB.LST for $dir $*" >&2; exit 1; }
  awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.2f", b-a}'
}
t0=$(now); ctags -R -f "$work/tags" fs >/dev/null 2>&1; t1=$(now)
ctags_s=$(awk -v a="$t0" -v b="$t1" 'BEGIN{printf "%.2f", b-a}')
c_s=$(zeb_time "$work/$top/fs")
cpp_s=$(zeb_time "$work/$top/fs" -C++)
files=$(wc -l < "$work/all")
awk -v n="$files" -v c="$c_s" -v p="$cpp_s" -v t="$ctags_s" 'BEGIN {
  printf "fs/ (%d .c files): zeb %.2f s, zeb -C++ %.2f s, ctags -R %.2f s\n", n, c, p, t
  printf "ratios to ctags -R: zeb %.2f, zeb -C++ %.2f\n", c / t, p / t }'
for mode in "" "-C++"; do
  q=$(zeb_time "$work/part4/fs" $mode)
  h=$(zeb_time "$work/part2/fs" $mode)
  w=$c_s; [ -n "$mode" ] && w=$cpp_s
  awk -v m="zeb${mode:+ $mode}" -v q="$q" -v h="$h" -v w="$w" 'BEGIN {
    printf "growth of %s: quarter %.2f s, half %.2f s (x%.1f), whole %.2f s (x%.1f)\n",
           m, q, h, h / q, w, w / q }'
done
