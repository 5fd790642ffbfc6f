#!/usr/bin/env bash
# Growth of both preprocessors with the input against "gcc -E": 50k, 100k and
# 200k #defines (each used once), and 100k, 200k and 400k nested #if. Prints
# each tool's time per size and each preprocessor's ratio to gcc -E, plain
# and with each tool's start-up taken off; a flat ratio over the sizes means
# the same growth as the compiler's.
# Usage: pp_growth.sh <bin folder>   (needs pp_cli and gcpp_tool there)
set -u
bin="$(cd "${1:?usage: pp_growth.sh <bin folder>}" && pwd)"
command -v gcc >/dev/null || { echo "SKIP: no gcc"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: no python3"; exit 77; }
[ -x /usr/bin/time ] || { echo "SKIP: no /usr/bin/time"; exit 77; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - <<'PY'
for n in (50000, 100000, 200000):
    with open('def%d.c' % n, 'w') as f:
        f.write(''.join('#define M%d (%d + 1)\n' % (i, i) for i in range(n)))
        f.write(''.join('int v%d = M%d;\n' % (i, i) for i in range(0, n, 100)))
for n in (100000, 200000, 400000):
    with open('if%d.c' % n, 'w') as f:
        f.write('#if 1\n' * n + 'int deep;\n' + '#endif\n' * n)
PY
# CPU time (user + system) in ms, the best of three runs: on a shared machine
# the wall clock measures the neighbours more than the program.
ms() {
    local best=999999999 t k
    for k in 1 2 3; do
        /usr/bin/time -o "$work/time.txt" -f '%U %S' "$@" >/dev/null 2>&1
        t=$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$work/time.txt")
        [ -n "$t" ] && [ "$t" -lt "$best" ] && best=$t
    done
    echo "$best"
}
# Each tool's start-up (a one-line file), taken off for the second ratio:
# gcc's driver and compiler start take a tenth of a second, which makes the
# plain ratio rise with the size for any tool that starts faster.
echo 'int x;' > empty.c
g0=$(ms gcc -E -P empty.c -o gcc.i)
p0=$(ms "$bin/pp_cli" -P -E empty.c pp.II)
q0=$(ms "$bin/gcpp_tool" empty.c gcpp.II)
echo "start-up: gcc -E $g0 ms, built-in $p0 ms, GNU-derived $q0 ms"
row() {
    local f=$1 g p q
    g=$(ms gcc -E -P "$f" -o gcc.i)
    p=$(ms "$bin/pp_cli" -P -E "$f" pp.II)
    q=$(ms "$bin/gcpp_tool" "$f" gcpp.II)
    awk -v f="$f" -v g="$g" -v p="$p" -v q="$q" -v g0="$g0" -v p0="$p0" -v q0="$q0" 'BEGIN {
        if (g < 1) g = 1
        d = g - g0; if (d < 1) d = 1
        printf "%-12s gcc -E %6d ms  built-in %6d ms (x%.2f, above start-up x%.2f)  GNU-derived %6d ms (x%.2f, above start-up x%.2f)\n",
            f, g, p, p / g, (p - p0) / d, q, q / g, (q - q0) / d }'
}
for f in def50000.c def100000.c def200000.c if100000.c if200000.c if400000.c; do row "$f"; done
