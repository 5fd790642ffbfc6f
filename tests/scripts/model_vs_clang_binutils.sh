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
. "$here/binutils_sample.inc"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
binutils_sample "$work" || exit $?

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
