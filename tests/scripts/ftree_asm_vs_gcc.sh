#!/bin/bash
# Assembler sources as gcc writes them: zlib's C files (from gcc-12-source) at
# -O0 and -O2 and sqlite3.c (npm package better-sqlite3) at -O0, turned into
# ".S" files with "gcc -S"; zok's procedures and calls must equal the global
# text symbols (nm) and direct calls (objdump -dr) of the assembled objects
# (ftree_asm_vs_gcc.py).
# Usage: ftree_asm_vs_gcc.sh BINDIR TESTSDIR; exit 77 when a tool or zlib is
# missing.
set -u
bin="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in gcc nm objdump python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 77; }
done
[ -x "$bin/zok_dump" ] || { echo "missing $bin/zok_dump"; exit 1; }
. "$here/real_sources.inc"
[ -n "$zlib_dir" ] || { echo "SKIP: zlib sources missing (package gcc-12-source)"; exit 77; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
for opt in -O0 -O2; do
    python3 "$here/ftree_asm_vs_gcc.py" "$bin" "$work/zlib$opt" $opt -I "$zlib_dir" "$zlib_dir"/*.c || status=1
done
if [ -n "$sqlite_c" ]; then
    python3 "$here/ftree_asm_vs_gcc.py" "$bin" "$work/sqlite" -O0 "$sqlite_c" || status=1
else
    echo "SKIP (part): sqlite3.c missing (npm pack better-sqlite3@12 in /tmp)"
fi
exit $status
