#!/bin/bash
# zok's TAGS and CTAGS files in vim over a fixture of mixed-case names and
# over real code (zlib from gcc-12-source, sqlite3.c from the npm package
# better-sqlite3): every function universal-ctags lists is a tag, and vim's
# ":tag" lands on each name's line (ftree_tags_editor.py).
# Usage: ftree_tags_editor.sh BINDIR TESTSDIR; exit 77 when a tool is missing.
set -u
bin="$(cd "$1" && pwd)"
tests="$2"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in vim ctags python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 77; }
done
ctags --version 2>/dev/null | grep -q "Universal Ctags" || { echo "SKIP: ctags is not universal-ctags"; exit 77; }
[ -x "$bin/zok_dump" ] || { echo "missing $bin/zok_dump"; exit 1; }
. "$here/real_sources.inc"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0
python3 "$here/ftree_tags_editor.py" "$bin" "$work/fixture" fixture "$tests"/fixtures/ftree/ftree_tags/*.c || status=1
if [ -n "$zlib_dir" ]; then
    python3 "$here/ftree_tags_editor.py" "$bin" "$work/zlib" zlib "$zlib_dir"/*.c || status=1
else
    echo "SKIP (part): zlib sources missing (package gcc-12-source)"
fi
if [ -n "$sqlite_c" ]; then
    python3 "$here/ftree_tags_editor.py" "$bin" "$work/sqlite" sqlite3.c "$sqlite_c" || status=1
else
    echo "SKIP (part): sqlite3.c missing (npm pack better-sqlite3@12 in /tmp)"
fi
exit $status
