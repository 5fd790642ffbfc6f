#!/bin/bash
# Real input without -P: the example sources Debian ships with zlib1g-dev,
# nettle-dev and liblzma-dev are read by zok (through zok_dump); the defined
# functions per file are compared with universal-ctags (--kinds-C=f), the
# call edges with gcc -fcallgraph-info. Every difference must fall in a named
# class (ftree_vs_tools.py prints the figures per class). With ZOK_SQLITE3_C
# naming an sqlite3.c, that file is compared too (figures only).
# Usage: ftree_vs_tools.sh BINDIR [TESTSDIR]; exit 77 when a tool is missing.
set -u
bin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in gcc ctags python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 77; }
done
ctags --version 2>/dev/null | grep -q "Universal Ctags" || { echo "SKIP: ctags is not universal-ctags"; exit 77; }
[ -x "$bin/zok_dump" ] || { echo "missing $bin/zok_dump"; exit 1; }
files=()
for d in /usr/share/doc/zlib1g-dev/examples /usr/share/doc/nettle-dev/examples /usr/share/doc/liblzma-dev/examples; do
    for f in "$d"/*.c; do [ -f "$f" ] && files+=("$f"); done
done
[ "${#files[@]}" -gt 0 ] || { echo "SKIP: no Debian example sources (zlib1g-dev, nettle-dev, liblzma-dev)"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The configuration header nettle's examples expect from their build.
mkdir -p "$work/inc"
cat > "$work/inc/config.h" <<'CONFIG'
#define PRINTF_STYLE(f, a) __attribute__((__format__(__printf__, f, a)))
#define NORETURN __attribute__((__noreturn__))
#define UNUSED __attribute__((__unused__))
#define WITH_HOGWEED 1
#define HAVE_LIBGMP 1
#define HAVE_CLOCK_GETTIME 1
CONFIG
# The function database of the same runs is compared as well when
# python3-dbfread is there (it is a set-up package).
tables=
if /usr/bin/python3 -c 'import dbfread' 2>/dev/null; then
    tables=--tables
else
    echo "NOTE: python3-dbfread not installed: the database is not compared"
fi
/usr/bin/python3 "$here/ftree_vs_tools.py" "$bin" "$work/debian" --strict $tables -DHAVE_CONFIG_H -I "$work/inc" \
    -I /usr/include/nettle "${files[@]}" || exit 1
if [ -n "${ZOK_SQLITE3_C:-}" ] && [ -f "$ZOK_SQLITE3_C" ]; then
    echo "---- sqlite3.c"
    /usr/bin/python3 "$here/ftree_vs_tools.py" "$bin" "$work/sqlite" $tables "$ZOK_SQLITE3_C"
fi
exit 0
