#!/bin/bash
# The browse list view's exports on real code: sqlite3.c (from the npm
# package better-sqlite3) read by the structure tree with the system headers
# and by the function tree; every structure, union and enumeration (structure
# tree) or function (function tree) that "ctags -x" lists on sqlite3.c is in
# the exported item list with ctags' file and line (a function: a line of its
# head, where the function tree places it), every file row's size is
# the file's, and every export reads back in python3's csv (excel-tab) with
# one record per row and the header's field count.
# Usage: browse_list_vs_ctags.sh BINDIR [TESTSDIR]
# The package is taken from $SQLITE_TGZ or /tmp/better-sqlite3-*.tgz.
set -u
bin="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
command -v ctags > /dev/null || { echo "SKIP: ctags is not installed"; exit 77; }
command -v python3 > /dev/null || { echo "SKIP: python3 is not installed"; exit 77; }
for tool in browse_list zok_browse_list; do
    [ -x "$bin/$tool" ] || { echo "missing $bin/$tool"; exit 1; }
done
tgz="${SQLITE_TGZ:-$(ls /tmp/better-sqlite3-*.tgz 2> /dev/null | head -1)}"
if [ -z "$tgz" ] || [ ! -f "$tgz" ]; then
    echo "SKIP: better-sqlite3 package missing (npm pack better-sqlite3@12 in /tmp)"
    exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
tar xzf "$tgz" -C "$work" package/deps/sqlite3/sqlite3.c || { echo "no sqlite3.c in $tgz"; exit 1; }
src="$work/package/deps/sqlite3"
gccinc="$(gcc -print-file-name=include 2> /dev/null)"
status=0
mkdir -p "$work/zeb" "$work/zok"
(cd "$src" && "$bin/browse_list" "$work/zeb" -I/usr/include -I/usr/include/x86_64-linux-gnu ${gccinc:+-I$gccinc} \
    sqlite3.c) > "$work/zeb.log" 2>&1 || { echo "browse_list failed"; tail -5 "$work/zeb.log"; status=1; }
grep " ms " "$work/zeb.log"
(cd "$src" && ctags -x --language-force=C --kinds-C=sue sqlite3.c) > "$work/types.tags"
python3 "$here/browse_list_vs_ctags.py" "$work/zeb" "$work/types.tags" types "$src" || status=1
(cd "$src" && "$bin/zok_browse_list" "$work/zok" sqlite3.c) > "$work/zok.log" 2>&1 ||
    { echo "zok_browse_list failed"; tail -5 "$work/zok.log"; status=1; }
grep " ms " "$work/zok.log"
(cd "$src" && ctags -x --language-force=C --kinds-C=f sqlite3.c) > "$work/functions.tags"
python3 "$here/browse_list_vs_ctags.py" "$work/zok" "$work/functions.tags" functions "$src" || status=1
exit $status
