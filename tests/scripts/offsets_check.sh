#!/bin/bash
# Builds the byte-offset program that "zeb -O+" writes for a small C project
# in a directory whose name holds a double quote and "*/" (so the titles in the
# program's comments and string literals carry both), compiles it with gcc
# together with the project's headers, runs it, and compares every member
# offset, member size and total size it prints with the offsetof and sizeof
# values of an independent program.
# usage: offsets_check.sh BIN_DIR TESTS_DIR
set -u
bin=$(cd "$1" && pwd)
tests=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
project="$work/q\"x*"
mkdir -p "$project" || exit 1
cp -r "$tests/fixtures/stree/textlists/." "$project/" || exit 1
cd "$project" || exit 1

if ! "$bin/zeb" -I -O+ main.c >"$work/run.txt" 2>&1; then
    echo "FAILED: zeb run"; cat "$work/run.txt"; exit 1
fi
[ -f ZEB_OFFS.C ] || { echo "FAILED: ZEB_OFFS.C not written"; exit 1; }
grep -q 'q\\"x\*/main.c' ZEB_OFFS.C || { echo "FAILED: escaped title missing"; exit 1; }

# The generated program with the project's types in front.
cat > "$work/offsets.c" <<'END'
#include "types.h"
END
sed -n '/^struct lead/,/^};/p;/^struct holder/,/^};/p;/^struct later;/p' main.c >> "$work/offsets.c"
echo '#include "ZEB_OFFS.C"' >> "$work/offsets.c"
if ! gcc -std=gnu99 -Wall -Werror -Wno-unused-variable -I. -o "$work/offsets" "$work/offsets.c" 2>"$work/gcc.txt"; then
    echo "FAILED: generated program does not compile"; cat "$work/gcc.txt"; exit 1
fi
"$work/offsets" >"$work/out.txt" || { echo "FAILED: generated program run"; exit 1; }
# gcc takes ZEB_OFFS.C as C++: the program compiles cleanly as C++ too.
if ! g++ -Wall -Werror -Wno-unused-variable -I. -x c++ -o "$work/offsets_cpp" "$work/offsets.c" 2>"$work/gxx.txt"; then
    echo "FAILED: generated program does not compile as C++"; cat "$work/gxx.txt"; exit 1
fi

# "type|member|offset|size" per member line, "type|total||size" per type.
awk '
/^[^ ].* <[SU]> </ { type = substr($0, 1, index($0, " <") - 1); next }
/^total size/ { print type "|total||" $3; next }
/^  [^ (]/ && !/bitfield, no size/ && NF == 4 { print type "|" $1 "|" $2 "|" $4 }
' "$work/out.txt" | sort > "$work/got.txt"

# The independent values: offsets from the start of each type, also for
# struct lead, whose first member is a bit field.
cat > "$work/truth.c" <<'END'
#include <stddef.h>
#include <stdio.h>
#include "types.h"
END
cat main.c | sed -n '/^struct lead/,/^};/p;/^struct holder/,/^};/p;/^struct later;/p' >> "$work/truth.c"
cat >> "$work/truth.c" <<'END'
#define M(T, m) printf("%s|%s|%lu|%lu\n", #T, #m, (unsigned long)offsetof(T, m), (unsigned long)sizeof(((T *)0)->m))
#define U(T, m) printf("%s|%s|0|%lu\n", #T, #m, (unsigned long)sizeof(((T *)0)->m))
#define S(T) printf("%s|total||%lu\n", #T, (unsigned long)sizeof(T))
int main(void)
{
    M(struct cell, tag); M(struct cell, weight); S(struct cell);
    M(struct flags, kind); M(struct flags, total); S(struct flags);
    M(struct grid, name); M(struct grid, cells); M(struct grid, value); M(struct grid, last); S(struct grid);
    M(struct holder, grid); M(struct holder, mode); M(struct holder, rest); S(struct holder);
    M(struct lead, letter); M(struct lead, number); S(struct lead);
    U(union number, small); U(union number, big); U(union number, text); S(union number);
    return 0;
}
END
gcc -std=gnu99 -I. -o "$work/truth" "$work/truth.c" || { echo "FAILED: reference program"; exit 1; }
"$work/truth" | sort > "$work/want.txt"
if ! diff "$work/want.txt" "$work/got.txt"; then
    echo "FAILED: offsets differ (< offsetof, > generated program)"; cat "$work/out.txt"; exit 1
fi
# Alignment gaps and padding the fixture is built to have.
grep -q 'alignment bytes' "$work/out.txt" || { echo "FAILED: no alignment line"; exit 1; }
grep -q 'padding bytes' "$work/out.txt" || { echo "FAILED: no padding line"; exit 1; }
echo "offsets agree: $(wc -l < "$work/want.txt") values"
