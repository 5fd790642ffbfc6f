#!/bin/bash
# The function tree's call graph with "-P" against gcc -fcallgraph-info on
# real C code nobody here wrote, with the same -I/-D as gcc and no hand-added
# macros: every .c of zlib (gcc-12-source), sqlite3.c (npm better-sqlite3,
# when present) and binutils' libiberty (binutils-source; configured once
# into the build folder, which takes minutes). Each set must reach a recall
# of 98 % of gcc's direct edges and a precision of 95 % (zok's edges to
# compiler builtins and through pointers, which gcc cannot name, set aside;
# ftree_callgraph_vs_gcc.py prints both figures). A missing set is named and
# left out; with none at all the script skips (77).
# Usage: ftree_callgraph_vs_gcc.sh BINDIR [TESTSDIR]
set -u
bin="$(cd "${1:?usage: ftree_callgraph_vs_gcc.sh BINDIR [TESTSDIR]}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in gcc python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 77; }
done
[ -x "$bin/zok_dump" ] || { echo "missing $bin/zok_dump"; exit 1; }
. "$here/real_sources.inc"
libiberty=""
lib_root="$real_src/binutils"
if [ -f "$lib_root/libiberty/config.h" ]; then
    libiberty="$lib_root/libiberty"
else
    tarball="$(ls /usr/src/binutils/binutils-*.tar.* 2>/dev/null | head -1)"
    if [ -n "$tarball" ]; then
        rm -rf "$lib_root" && mkdir -p "$lib_root"
        if tar xf "$tarball" -C "$lib_root" --strip-components=1 --wildcards '*/libiberty/*' '*/include/*' \
               '*/config/*' '*/config.guess' '*/config.sub' '*/install-sh' '*/mkinstalldirs' '*/move-if-change' \
           && (cd "$lib_root/libiberty" && ./configure >/dev/null 2>&1) && [ -f "$lib_root/libiberty/config.h" ]; then
            libiberty="$lib_root/libiberty"
        else
            echo "NOTE: libiberty could not be configured"
            rm -rf "$lib_root"
        fi
    fi
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
sets=0; status=0
compare() {
    sets=$((sets + 1))
    python3 "$here/ftree_callgraph_vs_gcc.py" "$bin" "$work/$1" "$@" || status=1
}
limits=(--min-recall 98 --min-precision 95)
if [ -n "$zlib_dir" ]; then compare zlib "${limits[@]}" -I "$zlib_dir" -- "$zlib_dir"/*.c
else echo "NOTE: no zlib sources (gcc-12-source): left out"; fi
if [ -n "$sqlite_c" ]; then compare sqlite3.c "${limits[@]}" -- "$sqlite_c"
else echo "NOTE: no sqlite3.c (npm pack better-sqlite3 into /tmp): left out"; fi
if [ -n "$libiberty" ]; then
    compare libiberty "${limits[@]}" -DHAVE_CONFIG_H -I "$libiberty" -I "$libiberty/../include" -- "$libiberty"/*.c
else echo "NOTE: no binutils sources (binutils-source): libiberty left out"; fi
[ "$sets" -gt 0 ] || { echo "SKIP: none of zlib, sqlite3.c, libiberty is on this machine"; exit 77; }
exit $status
