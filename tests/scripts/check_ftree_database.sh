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
cp "$tests"/fixtures/ftree/ftree_reports/c/* "$work/c/"
cp "$tests"/fixtures/ftree/ftree_reports/cpp/* "$work/cpp/"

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

# A macro alias whose body calls what its function calls is no second
# caller: the summary's connections equal the tables' edges, and check()
# is called twice, not four times.
mkdir -p "$work/alias" && cd "$work/alias" || exit 1
cp "$tests"/fixtures/ftree/ftree_alias_caller/alias.c .
check "$zok" -G -Z -oalias.lst alias.c > messages.txt
check $checker KAL alias.lst
check grep -q '^check()  (2) <C> <alias.c, [0-9]*> <2 calls to, 0 calls from>' alias.lst
check test "$(grep -c '^      inject()\|^      INJECT()' alias.lst)" = 1

# Round trips: "-G" then "-g" writes the same ZOK.LST (but for the date).
strip() { grep -v 'File creation date' "$1"; }
cd "$work/c" || exit 1
opts="-m -c -Z -z -y -C -u"
check "$zok" -G $opts -oone.lst main.c util.c > /dev/null
check "$zok" -g $opts -otwo.lst > g.txt
check cmp <(strip one.lst) <(strip two.lst)
# With a directory base and with a named base.
check "$zok" -g../db/C $opts -othree.lst > /dev/null
check "$zok" -G../db/ -m -ofour.lst main.c util.c > /dev/null
check "$zok" -g../db/ -m -ofive.lst > /dev/null
check cmp <(strip four.lst) <(strip five.lst)
cd "$work/cpp" || exit 1
check "$zok" -G -C++ -a -Z -oone.lst main.cpp shapes.cpp > /dev/null
check "$zok" -g -C++ -a -Z -otwo.lst > /dev/null
check cmp <(strip one.lst) <(strip two.lst)
# "-g" with a further source extends the model.
cd "$work/c" || exit 1
printf 'void extra(void) { report(1); }\n' > extra.c
check "$zok" -g -m -oext.lst extra.c > /dev/null
check grep -q 'void extra()  (' ext.lst
check grep -q 'void report()' ext.lst
# A changed source is reported; with -touch its time and size are rewritten.
echo '/* changed */' >> util.c
"$zok" -g -m -onew.lst > changed.txt
check grep -q "warning: .*util.c is not up-to-date" changed.txt
"$zok" -g -touch -m -onew.lst > touched.txt
"$zok" -g -m -onew.lst > after.txt
if grep -q 'not up-to-date' after.txt; then echo "FAILED: -touch left the file out of date"; fail=1; fi
# Damaged and foreign tables stop the run with result 1.
mkdir -p "$work/bad" && cd "$work/bad" || exit 1
"$zok" -gnothere -m > missing.txt; rc=$?
check test "$rc" = 1
check grep -q 'error opening database - execution stopped' missing.txt
cp "$work"/c/KALF* .
cp "$work"/db/CFN.DBF KALFS.DBF
"$zok" -g -m > foreign.txt; rc=$?
check test "$rc" = 1
check grep -q 'error opening database - execution stopped' foreign.txt
cp "$work"/c/KALF* .
/usr/bin/python3 - <<'PY'
# An "E" row whose ID_D points past the FD rows.
import struct
path = "KALFE.DBF"
data = bytearray(open(path, "rb").read())
count, header, record = struct.unpack("<IHH", data[4:12])
first = header
data[first + 2:first + 7] = b"99999"
open(path, "wb").write(bytes(data))
PY
"$zok" -g -m > damaged.txt; rc=$?
check test "$rc" = 1
check grep -q 'error reading database - execution stopped' damaged.txt

# A base that cannot be created: the message, and the run goes on.
cd "$work/c" || exit 1
"$zok" -G/nonexistent/dir/X main.c > messages.txt
check grep -q 'error opening database' messages.txt
check test -s ZOK.LST
exit $fail
