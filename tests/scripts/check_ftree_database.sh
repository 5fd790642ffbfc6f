#!/bin/bash
# Writes the function database of the small C and C++ report fixtures with
# "zok -G" and checks the tables with the independent checker (dbfread):
# field lists, sizes, every link, the summary's call graph counts, the
# option and source lists, and an alias sharing its function's FD row.
# usage: check_ftree_database.sh BIN_DIR TESTS_DIR
set -u
bin=$(cd "$1" && pwd)
tests=$(cd "$2" && pwd)
zok=$bin/zok
checker="/usr/bin/python3 $tests/scripts/check_ftree_database.py"
if ! /usr/bin/python3 -c 'import dbfread' 2>/dev/null; then
    echo "python3-dbfread not installed: skipped"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! "$@"; then echo "FAILED: $*"; fail=1; fi; }

mkdir -p "$work/c" "$work/cpp" "$work/db"
cp "$tests"/fixtures/ftree_reports/c/* "$work/c/"
cp "$tests"/fixtures/ftree_reports/cpp/* "$work/cpp/"

cd "$work/c" || exit 1
check "$zok" -G../db/C -I -m main.c util.c > messages.txt
check $checker ../db/C ZOK.LST
for t in FN FS FD FE FF FI; do
    check test -s "../db/C$t.DBF"
done
check grep -qx -- '-G../db/C' ../db/CFX.CMD
check grep -qx 'util.c' ../db/CFX.SRC
# SHOW is an alias of show: two FS rows, one FD row.
/usr/bin/python3 - ../db/C <<'PY' || { echo "FAILED: alias rows"; fail=1; }
import sys
from dbfread import DBF
fs = list(DBF(sys.argv[1] + "FS.DBF"))
ids = {r["NAME"]: r["ID_D"] for r in fs}
sys.exit(0 if ids.get("SHOW") and ids.get("SHOW") == ids.get("show") else 1)
PY

cd "$work/cpp" || exit 1
check "$zok" -G../db/ -C++ main.cpp shapes.cpp > messages.txt
check $checker ../db/KAL ZOK.LST

# A base that cannot be created: the message, and the run goes on.
cd "$work/c" || exit 1
"$zok" -G/nonexistent/dir/X main.c > messages.txt
check grep -q 'error opening database' messages.txt
check test -s ZOK.LST
exit $fail
