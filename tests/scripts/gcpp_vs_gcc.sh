#!/bin/bash
# Token oracle of the GNU-derived preprocessor: the stream of gcpp_run
# (markers and pragmas dropped, spacing ignored) must hold the tokens of
# "gcc -E -undef -nostdinc -U__STDC__" with the same -I/-D, on the fixtures
# (C standard macro examples, #include_next, variadic macros) and, as a
# reported figure, on each header directly under /usr/include that gcc
# accepts so (only with KAL_ORACLE_HEADERS=1: it takes minutes), and on the
# sqlite3.c that GCPP_SQLITE3_C names (figures, and a check that the only
# differences are the three named below). Exit 77 (skip) without gcc.
set -u
bin="${1:?usage: gcpp_vs_gcc.sh <bin folder> <tests folder>}"
tests="${2:?usage: gcpp_vs_gcc.sh <bin folder> <tests folder>}"
tool="$bin/gcpp_tool"
[ -x "$tool" ] || { echo "no program $tool"; exit 1; }
command -v gcc >/dev/null || { echo "SKIP: no gcc"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: no python3"; exit 77; }
tok="$(dirname "$0")/gcpp_tokens.py"
unset DEPENDENCIES_OUTPUT SUNPRO_DEPENDENCIES CPATH C_INCLUDE_PATH CPLUS_INCLUDE_PATH
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# compare <label> <source> <options...>: 0 when the token lists agree
# (gcc_extra: further options for gcc alone).
gcc_extra=()
compare() {
    local label="$1" src="$2"; shift 2
    gcc -E -undef -nostdinc -U__STDC__ "${gcc_extra[@]}" "$@" "$src" > "$work/gcc.i" 2>/dev/null || return 2
    "$tool" "$@" "$src" "$work/out.II" > "$work/msg.txt" 2>&1
    python3 "$tok" "$work/gcc.i" > "$work/gcc.tok"
    python3 "$tok" "$work/out.II" > "$work/out.tok"
    if cmp -s "$work/gcc.tok" "$work/out.tok"; then
        return 0
    fi
    echo "DIFF $label"
    diff "$work/gcc.tok" "$work/out.tok" | head -${DIFF_LINES:-10}
    return 1
}

fail=0
fix="$tests/fixtures/core/gcpp/oracle"
for src in "$fix"/*.c; do
    compare "$(basename "$src")" "$src" -I"$fix/inc1" -I"$fix/inc2" -DFROM_COMMAND_LINE=3
    rc=$?
    if [ $rc -eq 0 ]; then echo "ok   $(basename "$src")"; else echo "FAIL $(basename "$src") (rc $rc)"; fail=1; fi
done

# sqlite3.c with gcc's search directories. Three differences are known and
# named: gcc predefines __STDC_VERSION__ and reads stdc-predef.h
# (__STDC_HOSTED__; glibc then declares C99 forms such as `restrict'), while
# this preprocessor has no predefinitions; its built-in __PTRDIFF_TYPE__
# ("long int"), which gcc -undef drops; gcc's __has_attribute. With gcc told
# the same, the tokens must be equal.
if [ -n "${GCPP_SQLITE3_C:-}" ]; then
    mapfile -t gdirs < <(echo | gcc -xc -E -v - 2>&1 | sed -n 's/^ \(\/[^ ]*\)$/\1/p')
    sq_args=(-D__x86_64__ -D__linux__ -D__unix__)
    for d in "${gdirs[@]}"; do sq_args+=("-I$d"); done
    DIFF_LINES=0 compare sqlite3.c "$GCPP_SQLITE3_C" "${sq_args[@]}" > /dev/null
    raw=$(diff "$work/gcc.tok" "$work/out.tok" | grep -c '^[<>]')
    echo "sqlite3.c: $(wc -l < "$work/out.tok") tokens; $raw token lines differ from plain gcc -E"
    gcc_extra=(-ffreestanding -U__STDC_VERSION__ -U__STDC_HOSTED__ -U__has_attribute "-D__PTRDIFF_TYPE__=long int")
    compare sqlite3.c "$GCPP_SQLITE3_C" "${sq_args[@]}"
    rc=$?
    gcc_extra=()
    if [ $rc -eq 0 ]; then echo "ok   sqlite3.c (same tokens once the three named differences are set aside)"
    else echo "FAIL sqlite3.c (rc $rc)"; fail=1; fi
fi

# Headers directly under /usr/include.
[ "${KAL_ORACLE_HEADERS:-0}" = 1 ] || exit $fail
sys_dirs=(-I/usr/include/x86_64-linux-gnu -I/usr/include)
total=0; same=0; refused=0
DIFF_LINES=4
for h in /usr/include/*.h; do
    printf '#include <%s>\n' "$(basename "$h")" > "$work/h.c"
    compare "$(basename "$h")" "$work/h.c" "${sys_dirs[@]}" -D__x86_64__ -D__linux__ -D__unix__ > "$work/h.txt"
    rc=$?
    if [ $rc -eq 2 ]; then refused=$((refused + 1)); continue; fi
    total=$((total + 1))
    if [ $rc -eq 0 ]; then same=$((same + 1)); else head -3 "$work/h.txt"; fi
done
echo "headers under /usr/include: $same of $total accepted by gcc give the same tokens ($refused refused by gcc)"
exit $fail
