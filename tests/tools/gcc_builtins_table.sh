#!/bin/bash
# Writes core/gcpp/gcpp_builtins.cpp: the names the system gcc's
# __has_builtin answers 1 for, in C and in C++, with gcc's default options
# (the GNUC12 compiler type models Debian 12's gcc 12 on x86-64). Run by
# hand when the modelled compiler changes, never at build time:
#   tests/tools/gcc_builtins_table.sh [output file]
# Candidates: every identifier among the strings of cc1 and cc1plus, and X
# for each "__builtin_X" (the library functions gcc also knows by their
# plain name: memcpy, printf ...). Each candidate is asked of gcc itself
# through "#if __has_builtin(NAME)" with gcc -E, once as C and once as C++.
# Exit 77 (skip) without gcc, g++ or strings.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:-$here/../../core/gcpp/gcpp_builtins.cpp}"
for t in gcc g++ strings; do
    command -v "$t" >/dev/null || { echo "SKIP: no $t"; exit 77; }
done
cc1="$(gcc -print-prog-name=cc1)"
cc1plus="$(g++ -print-prog-name=cc1plus)"
for b in "$cc1" "$cc1plus"; do
    [ -x "$b" ] || { echo "SKIP: no compiler proper $b"; exit 77; }
done
version="$(gcc -dumpfullversion) ($(gcc -dumpmachine))"
case "$(gcc -dumpversion)" in
12*) ;;
*) echo "warning: gcc $version is not gcc 12; the table will describe it all the same" >&2 ;;
esac
export LC_ALL=C
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

strings -n 3 "$cc1" "$cc1plus" | grep -E '^[A-Za-z_][A-Za-z0-9_]*$' | sort -u > "$work/ids"
sed -n 's/^__builtin_\([A-Za-z_][A-Za-z0-9_]*\)$/\1/p' "$work/ids" > "$work/plain"
sort -u "$work/ids" "$work/plain" > "$work/candidates"

# One "#if" per candidate; the output holds the line numbers of those gcc
# answers 1 for (the names themselves might be macros). Predefined macros
# among the candidates make gcc complain; those are not builtins.
awk '{ printf "#if __has_builtin(%s)\n@%d\n#endif\n", $0, NR }' "$work/candidates" > "$work/probe.c"
ask() {
    gcc -E -P -x "$1" "$work/probe.c" 2>/dev/null | sed -n 's/^@//p' |
        awk 'NR == FNR { name[FNR] = $0; next } { print name[$1] }' "$work/candidates" -
}
ask c > "$work/c"
ask c++ > "$work/cxx"
[ -s "$work/c" ] && [ -s "$work/cxx" ] || { echo "gcc answered 0 for every candidate: no __has_builtin?" >&2; exit 1; }

{
    cat <<EOF
// Names that __has_builtin answers 1 for, as gcc $version
// answers with its default options (no -m, -std or -fno-builtin option);
// languages: 1 C, 2 C++, 3 both. Written by tests/tools/gcc_builtins_table.sh
// from gcc's own answers; do not edit by hand. Sorted by byte value for a
// binary search.
#include "core/gcpp/gcpp_internal.h"

const GcppBuiltinName gcpp_builtin_names[] = {
EOF
    sort -u "$work/c" "$work/cxx" | awk -v cfile="$work/c" -v xfile="$work/cxx" '
        BEGIN { while ((getline n < cfile) > 0) c[n] = 1; while ((getline n < xfile) > 0) x[n] = 1 }
        { lang = (c[$0] ? 1 : 0) + (x[$0] ? 2 : 0); printf "    {\"%s\", %d},\n", $0, lang }'
    cat <<EOF
};
const size_t gcpp_builtin_name_count = sizeof gcpp_builtin_names / sizeof gcpp_builtin_names[0];
EOF
} > "$work/table.cpp"
mv "$work/table.cpp" "$out"
echo "$out: $(wc -l < "$work/c") names in C, $(wc -l < "$work/cxx") in C++ ($(wc -l < "$work/candidates") candidates)"
