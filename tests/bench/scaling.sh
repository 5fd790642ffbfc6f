#!/usr/bin/env bash
# Growth of zeb's and zok's run time with inputs that used to grow faster
# than linearly. Each series runs at 1x, 2x, 4x and 8x (include diamonds at
# depth steps of two levels) and prints the time of every step with its
# ratio to the step before: near 2 for the sized series, near 1 for the
# diamonds (their distinct files grow by two per level only).
# Usage: scaling.sh [BINDIR] [series...]   (default build/bin, every series)
# Series: diamond body gbody again anon files relations idents callers messages
set -u
bin=$(realpath "${1:-build/bin}")
shift || true
series=("$@")
[ ${#series[@]} -eq 0 ] && series=(diamond body gbody again anon files relations idents callers messages)
for tool in zeb zok; do
    [ -x "$bin/$tool" ] || { echo "missing $bin/$tool"; exit 1; }
done
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work"

now() { date +%s%N; }
# Seconds of one run of a tool, without its outputs mattering.
run() {
    local tool=$1; shift
    local t0 t1
    t0=$(now)
    (cd "$work/out" && "$bin/$tool" -N -W0 "$@" >/dev/null 2>&1)
    t1=$(now)
    awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", (b - a) / 1e9 }'
}
# report NAME TOOL "args 1x" "args 2x" ...: one line of times and step ratios.
report() {
    local name=$1 tool=$2; shift 2
    local prev="" line
    line=$(printf '%-34s' "$name ($tool):")
    for args in "$@"; do
        local t
        # shellcheck disable=SC2086
        t=$(run "$tool" $args)
        if [ -z "$prev" ]; then
            line="$line ${t}s"
        else
            line="$line $(awk -v t="$t" -v p="$prev" 'BEGIN { printf "%.3fs (x%.2f)", t, (p > 0 ? t / p : 0) }')"
        fi
        prev=$t
    done
    echo "$line"
}
mkdir -p out

python3 - <<'PY'
import os

def write(path, text):
    os.makedirs(os.path.dirname(path) or '.', exist_ok=True)
    with open(path, 'w') as f:
        f.write(text)

# Guarded include diamonds: level k has headers a<k>.h and b<k>.h, each
# including both headers of level k+1. "file" includes the top at file
# level, "body" inside an enum body.
for depth in (10, 12, 14, 16):
    d = 'diamond%d' % depth
    for k in range(1, depth + 1):
        for x in 'ab':
            inc = '' if k == depth else '#include "a%d.h"\n#include "b%d.h"\n' % (k + 1, k + 1)
            g = 'H_%s%d' % (x.upper(), k)
            body = 'enum { %s%d_v = %d };\n' % (x, k, k)
            write('%s/%s%d.h' % (d, x, k), '#ifndef %s\n#define %s\n%s%s#endif\n' % (g, g, inc, body))
    write('%s/file.c' % d, '#include "a1.h"\n#include "b1.h"\nint main(void) { return 0; }\n')
    # "again": the guarded diamond at file level, then once more inside an
    # enum body, where a compiler sees nothing of it.
    write('%s/again.c' % d, '#include "a1.h"\n#include "b1.h"\nenum all {\n#include "a1.h"\n#include "b1.h"\nlast };\n')
    # In a body only the diamond's include lines count: its headers then
    # hold enumerators, not declarations.
    for k in range(1, depth + 1):
        for x in 'ab':
            inc = '' if k == depth else '#include "a%d.h"\n#include "b%d.h"\n' % (k + 1, k + 1)
            write('%s/body/%s%d.h' % (d, x, k), '%s%s%d_v,\n' % (inc, x, k))
    write('%s/body/body.c' % d, 'enum all {\n#include "a1.h"\n#include "b1.h"\nlast };\n')
    # The same with include guards: a compiler reads each header once in
    # the body, and so does zeb.
    for k in range(1, depth + 1):
        for x in 'ab':
            inc = '' if k == depth else '#include "a%d.h"\n#include "b%d.h"\n' % (k + 1, k + 1)
            g = 'H_%s%d' % (x.upper(), k)
            write('%s/gbody/%s%d.h' % (d, x, k), '#ifndef %s\n#define %s\n%s%s%d_v,\n#endif\n' % (g, g, inc, x, k))
    write('%s/gbody/body.c' % d, 'enum all {\n#include "a1.h"\n#include "b1.h"\nlast };\n')

for m in (1, 2, 4, 8):
    # Anonymous types: 5,000 per step.
    write('anon%d.c' % m, ''.join('struct { int a; } v%d;\n' % i for i in range(5000 * m)))
    # Many small files: 2,000 per step.
    for i in range(2000 * m):
        write('files%d/f%05d.c' % (m, i), 'struct s%d { int a; };\nint f%d(void) { return %d; }\n' % (i, i, i))
    # Include relations: one source including 400 headers per step, each
    # header including one shared header.
    n = 400 * m
    for i in range(n):
        write('rel%d/h%d.h' % (m, i), '#include "common.h"\nstruct r%d { int a; };\n' % i)
    write('rel%d/common.h' % m, 'struct common { int a; };\n')
    write('rel%d/main.c' % m, ''.join('#include "h%d.h"\n' % i for i in range(n)))
    # Identifiers: 4 MB of declarations and calls per step.
    unit = ''.join('static int name_%d(int alpha, int beta) { return alpha + beta + other_%d(alpha); }\n'
                   % (i, i) for i in range(40000))
    write('idents%d.c' % m, unit * m)
    # Callers of one function: 10,000 callers per step, named in an order
    # that is not sorted.
    write('callers%d.c' % m, 'int g(void);\n' + ''.join('int c%d(void) { return g(); }\n' % ((i * 7919) % (10000 * m))
                                                      for i in range(10000 * m)))
    # Messages: 20,000 warnings per step (a control character, reported with
    # -charwarn).
    write('msgs%d.c' % m, ''.join('int x%d; \x01\n' % i for i in range(20000 * m)))
PY

files_args() { echo "+$work/files$1/*.c"; }
for s in "${series[@]}"; do
    case $s in
    diamond)
        for tool in zeb zok; do
            report "guarded diamond, depth 10..16" $tool \
                "-I $work/diamond10/file.c" "-I $work/diamond12/file.c" \
                "-I $work/diamond14/file.c" "-I $work/diamond16/file.c"
        done ;;
    body)
        for tool in zeb zok; do
            report "diamond in an enum body, 10..16" $tool \
                "-I $work/diamond10/body/body.c" "-I $work/diamond12/body/body.c" \
                "-I $work/diamond14/body/body.c" "-I $work/diamond16/body/body.c"
        done ;;
    gbody)
        for tool in zeb zok; do
            report "guarded diamond in an enum body, 10..16" $tool \
                "-I $work/diamond10/gbody/body.c" "-I $work/diamond12/gbody/body.c" \
                "-I $work/diamond14/gbody/body.c" "-I $work/diamond16/gbody/body.c"
        done ;;
    again)
        for tool in zeb zok; do
            report "guarded diamond again in an enum body, 10..16" $tool \
                "-I $work/diamond10/again.c" "-I $work/diamond12/again.c" \
                "-I $work/diamond14/again.c" "-I $work/diamond16/again.c"
        done ;;
    anon)
        report "anonymous structs, 5k..40k" zeb "$work/anon1.c" "$work/anon2.c" "$work/anon4.c" "$work/anon8.c" ;;
    files)
        for tool in zeb zok; do
            report "small files, 2k..16k" $tool "$(files_args 1)" "$(files_args 2)" "$(files_args 4)" "$(files_args 8)"
        done ;;
    relations)
        for tool in zeb zok; do
            report "include relations, 400..3200" $tool \
                "-I $work/rel1/main.c" "-I $work/rel2/main.c" "-I $work/rel4/main.c" "-I $work/rel8/main.c"
        done ;;
    idents)
        for tool in zeb zok; do
            report "identifiers, 4..32 MB" $tool "$work/idents1.c" "$work/idents2.c" "$work/idents4.c" "$work/idents8.c"
        done ;;
    callers)
        report "callers of g(), 10k..80k" zok "$work/callers1.c" "$work/callers2.c" "$work/callers4.c" "$work/callers8.c" ;;
    messages)
        for tool in zeb zok; do
            report "warnings, 20k..160k" $tool "-charwarn -W1 $work/msgs1.c" "-charwarn -W1 $work/msgs2.c" \
                "-charwarn -W1 $work/msgs4.c" "-charwarn -W1 $work/msgs8.c"
        done ;;
    *) echo "unknown series $s"; exit 1 ;;
    esac
done
