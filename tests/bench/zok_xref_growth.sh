#!/usr/bin/env bash
# Time of zok's call reference list ("-z") and source file cross link list
# ("-y") against a plain run of the same input, on generated projects of 50,
# 100, 200 and 400 files (20 functions each; the files form a binary tree,
# every function calls two functions of each of its two child files) and, when $GIT_SRC names a git source tree, on its
# top-level C files. Prints the seconds of both runs and their ratio per
# input; the ratio should stay flat as the input grows.
# Usage: zok_xref_growth.sh [zok binary]
set -u
ZOK=$(realpath "${1:-build/bin/zok}")
[ -x "$ZOK" ] || { echo "no zok at $ZOK"; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) missing"; exit 77; }
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - <<'PY'
import random
for n in (50, 100, 200, 400):
    rnd = random.Random(n)
    d = "p%d" % n
    import os
    os.makedirs(d)
    for f in range(n):
        with open("%s/f%d.c" % (d, f), "w") as out:
            for k in range(20):
                children = [c for c in (2 * f + 1, 2 * f + 2) if c < n]
                calls = "".join("    f%d_%d(x + %d);\n" % (c, rnd.randrange(20), i)
                                for c in children for i in range(2))
                out.write("int f%d_%d(int x)\n{\n%s    return x;\n}\n\n" % (f, k, calls))
PY
# Processor seconds (user and system) of the best of three runs: the machine
# may be shared.
timed() {
    local best="" t
    for _ in 1 2 3; do
        /usr/bin/time -o "$work/time" -f "%U %S" "$ZOK" "$@" >/dev/null 2>&1
        t=$(awk '{printf "%.3f", $1 + $2}' "$work/time")
        best=$(awk -v a="$best" -v b="$t" 'BEGIN{print (a == "" || b < a) ? b : a}')
    done
    echo "$best"
}
measure() {
    local name=$1 dir=$2
    local plain lists
    plain=$(cd "$dir" && timed -oplain.lst ./*.c)
    lists=$(cd "$dir" && timed -z -y -olists.lst ./*.c)
    awk -v n="$name" -v p="$plain" -v l="$lists" \
        'BEGIN{printf "%-10s plain %7.3fs   -z -y %7.3fs   ratio %.2f\n", n, p, l, l/p}'
}
for n in 50 100 200 400; do
    measure "$n files" "p$n"
done
if [ -n "${GIT_SRC:-}" ] && [ -d "$GIT_SRC" ]; then
    cp "$GIT_SRC"/*.c "$GIT_SRC"/*.h . 2>/dev/null; mkdir -p git && mv ./*.c ./*.h git/ 2>/dev/null
    measure "git" git
else
    echo "git: skipped (set GIT_SRC to a git source tree)"
fi
