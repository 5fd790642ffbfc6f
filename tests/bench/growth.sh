#!/usr/bin/env bash
# Growth of zeb's time with the input: sizes 1x, 2x, 4x, 8x of concatenated
# sources, of a diamond include graph (levels) and of a struct with many
# members. Prints the time per size and the ratio to the 1x time.
# Usage: growth.sh [zeb binary]
set -u
ZEB=$(realpath "${1:-build/bin/zeb}")
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work"
now() { date +%s.%N; }
run() { local t0 t1; t0=$(now); "$ZEB" -N "$@" >/dev/null 2>&1; t1=$(now); awk -v a="$t0" -v b="$t1" 'BEGIN{print b-a}'; }
report() {
  local name=$1; shift
  local base="" line="$name:"
  for f in "$@"; do
    local t; t=$(eval "$f")
    [ -z "$base" ] && base=$t
    line="$line $(awk -v t="$t" -v b="$base" 'BEGIN{printf "%.3fs (x%.1f)", t, t/b}')"
  done
  echo "$line"
}
# Concatenated sources: one unit of 2000 structs, repeated.
python3 - <<'PY'
for m in (1, 2, 4, 8):
    open('cat%d.c' % m, 'w').write(''.join('struct c%d_s%d { int a; char *b; struct c%d_s%d *next; };\n' % (j, i, j, i)
                                           for j in range(m * 4) for i in range(2000)))
# Diamond include graph: levels 20, 40, 80, 160 (two headers per level,
# each including both of the next level).
for m in (1, 2, 4, 8):
    n = 20 * m
    d = 'd%d' % m
    import os
    os.makedirs(d, exist_ok=True)
    for k in range(1, n + 1):
        for x in 'ab':
            t = '' if k == n else '#include "a%d.h"\n#include "b%d.h"\n' % (k + 1, k + 1)
            open('%s/%s%d.h' % (d, x, k), 'w').write(t + 'struct %s%d { int i; };\n' % (x, k))
    open('%s/main.c' % d, 'w').write('#include "a1.h"\n#include "b1.h"\n')
# Member-heavy struct: 50,000 ... 400,000 members.
for m in (1, 2, 4, 8):
    open('mem%d.c' % m, 'w').write('struct big {\n' + ''.join('int m%d;\n' % i for i in range(50000 * m)) + '};\n')
PY
report "concatenated sources" "run cat1.c" "run cat2.c" "run cat4.c" "run cat8.c"
report "diamond include graph" "run -I d1/main.c" "run -I d2/main.c" "run -I d4/main.c" "run -I d8/main.c"
report "member-heavy struct" "run mem1.c" "run mem2.c" "run mem4.c" "run mem8.c"
