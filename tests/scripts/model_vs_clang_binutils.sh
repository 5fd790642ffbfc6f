#!/bin/bash
# Real C with function bodies at scale: 200 source files of binutils (from
# Debian's binutils-source), each preprocessed with "gcc -E -P" against a
# small stand-in for the configured config.h and bfd.h, are read in C mode.
# Every structure, union and enumeration with a body that clang's AST holds
# must be in the model with its members in order, and the model holds no type
# that clang has not. The sample is fixed: every second .c file of bfd,
# binutils, opcodes, libiberty, gas and ld in name order, and of those that
# preprocess, 200 spread evenly (a few minutes with four processes).
# Where clang reported errors inside a record's body (the stand-in lacks
# some configured types) its field list is damaged: such records are listed
# as a class of their own and not counted as differences.
# Usage: model_vs_clang_binutils.sh BINDIR [TESTSDIR]
set -u
bin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/model_vs_clang.inc"
tarball="$(ls /usr/src/binutils/binutils-*.tar.* 2>/dev/null | head -1)"
if [ -z "$tarball" ]; then
    echo "binutils-source not installed: skipped"
    exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
dirs="bfd binutils opcodes libiberty gas ld"
patterns=()
for d in $dirs include; do patterns+=("*/$d/*"); done
tar xf "$tarball" -C "$work" --wildcards "${patterns[@]}" 2>/dev/null
src="$(ls -d "$work"/binutils-*/ 2>/dev/null | head -1)"
[ -n "$src" ] && [ -f "$src/bfd/bfd-in2.h" ] || { echo "no sources in $tarball"; exit 1; }

# What configure would write: bfd.h from its template, a config.h with the
# usual system features.
stub="$work/stub"
mkdir -p "$stub" "$work/out"
sed -e 's/@supports_plugins@/1/;s/@wordsize@/64/;s/@bfd_default_target_size@/64/' \
    -e 's/@bfd_file_ptr@/long/;s/@bfd_ufile_ptr@/unsigned long/;s/@[a-z_]*@/0/g' \
    "$src/bfd/bfd-in2.h" > "$stub/bfd.h"
for h in STRING_H STDLIB_H UNISTD_H STDINT_H INTTYPES_H LIMITS_H SYS_STAT_H FCNTL_H ERRNO_H; do
    echo "#define HAVE_$h 1"
done > "$stub/config.h"
printf '#define STDC_HEADERS 1\n#define PACKAGE "binutils"\n#define VERSION "2"\n' >> "$stub/config.h"

# Every second source file of the six folders, as far as it preprocesses
# without the rest of the configured build; of those, 200 spread evenly.
(cd "$src" && for d in $dirs; do ls "$d"/*.c; done) | awk 'NR % 2 == 1' > "$work/candidates"
preprocess() {
    local f="$1" name
    name="$(echo "${f%.c}" | tr '/.' '__')"
    gcc -E -P -x c -I"$stub" -I"$src/$(dirname "$f")" -I"$src/include" -I"$src/bfd" \
        "$src/$f" -o "$work/out/$name.c" 2>"$work/out/$name.pp" && echo "$name" || rm -f "$work/out/$name.c"
}
export -f preprocess
export work src stub
xargs -P4 -I{} bash -c 'preprocess "$1"' _ {} < "$work/candidates" | sort > "$work/ok"
count=$(wc -l < "$work/ok")
if [ "$count" -lt 200 ]; then
    echo "only $count of the binutils sources preprocess; the first failure:"
    comm -23 <(sed 's|\.c$||;s|[/.]|_|g' "$work/candidates" | sort) "$work/ok" | head -1 |
        while read -r name; do head -5 "$work/out/$name.pp"; done
    exit 1
fi
awk -v n="$count" 'BEGIN { k = 0 } { if (int((NR - 1) * 200 / n) == k) { print; k++ } }' "$work/ok" \
    > "$work/names"

compare_one() {
    local name="$1"
    # clang's errors are kept: where it could not read a record's body (the
    # stand-in configuration lacks a system type), its field list is damaged
    clang -Xclang -ast-dump -fsyntax-only -w -fno-color-diagnostics "$work/out/$name.c" \
        > "$work/out/$name.ast" 2> "$work/out/$name.errors"
    "$tool" "$work/out/$name.c" "$work/out/$name.records" >/dev/null 2>&1
}
export -f compare_one
export tool
xargs -P4 -I{} bash -c 'compare_one "$1"' _ {} < "$work/names"
for name in $(cat "$work/names"); do
    [ -s "$work/out/$name.ast" ] || { echo "clang gave no AST for $name"; exit 1; }
    # a source may define no type at all: the records may be empty
    [ -f "$work/out/$name.records.messages" ] || { echo "no model run for $name"; exit 1; }
done
echo "$(wc -l < "$work/names") of $count preprocessed binutils sources compared"
status=0
out="$(python3 "$here/model_vs_clang.py" -j4 "$work/out" $(cat "$work/names"))" || status=1
echo "$out"
if echo "$out" | grep -q '^EXTRA'; then echo "FAILED: types clang has not"; status=1; fi
exit $status
