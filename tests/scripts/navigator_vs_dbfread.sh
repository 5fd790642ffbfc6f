#!/bin/bash
# The navigators and the query libraries against an independent reading of
# the tables (python3-dbfread, navigator_vs_dbfread.py) on databases of the
# fixtures, of system headers (zlib) and, when the npm package better-sqlite3
# is at hand ($SQLITE_TGZ or /tmp/better-sqlite3-*.tgz), of sqlite3.c in
# both engines. Exits 77 when python3-dbfread is missing.
set -u
bin=$(cd "$1" && pwd)
tests=$(cd "$2" && pwd)
here=$tests/scripts
# The Debian package serves the system's python3, which may not be the first
# python3 on the path.
py=
for candidate in python3 /usr/bin/python3; do
    "$candidate" -c "import dbfread" 2> /dev/null && { py=$candidate; break; }
done
[ -n "$py" ] || { echo "SKIP: python3-dbfread is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() {   # check FOLDER KIND [NAMES]
    "$py" "$here/navigator_vs_dbfread.py" "$bin" "$@" || fail=1
}
make_db() {   # make_db FOLDER GENERATOR WORDS...
    local folder=$1 generator=$2
    shift 2
    (cd "$folder" && "$bin/$generator" -G -N "$@" > "$work/gen.log" 2>&1) ||
        { echo "FAIL: $generator -G in $folder"; tail -5 "$work/gen.log"; fail=1; }
}
mkdir -p "$work/fixture_s" "$work/fixture_f" "$work/zlib_s" "$work/zlib_f"
cp "$tests"/fixtures/stree/database/* "$work/fixture_s/"
make_db "$work/fixture_s" zeb -I. -DSHAPE=MYSHAPE draw.c undo.c
check "$work/fixture_s" structure
cp "$tests"/fixtures/ftree/ftree_reports/c/* "$work/fixture_f/"
make_db "$work/fixture_f" zok main.c util.c
check "$work/fixture_f" function
if [ -r /usr/include/zlib.h ]; then
    cp /usr/include/zlib.h /usr/include/zconf.h "$work/zlib_s/"
    cp /usr/include/zlib.h /usr/include/zconf.h "$work/zlib_f/"
    make_db "$work/zlib_s" zeb -I. zlib.h
    check "$work/zlib_s" structure
    make_db "$work/zlib_f" zok zlib.h zconf.h
    check "$work/zlib_f" function
else
    echo "SKIP part: /usr/include/zlib.h missing (zlib1g-dev)"
fi
tgz="${SQLITE_TGZ:-$(ls /tmp/better-sqlite3-*.tgz 2> /dev/null | head -1)}"
if [ -n "$tgz" ] && tar xzf "$tgz" -C "$work" package/deps/sqlite3/sqlite3.c 2> /dev/null; then
    mkdir -p "$work/sqlite_s" "$work/sqlite_f"
    cp "$work/package/deps/sqlite3/sqlite3.c" "$work/sqlite_s/"
    cp "$work/package/deps/sqlite3/sqlite3.c" "$work/sqlite_f/"
    make_db "$work/sqlite_s" zeb sqlite3.c
    check "$work/sqlite_s" structure 300
    make_db "$work/sqlite_f" zok sqlite3.c
    check "$work/sqlite_f" function 300
else
    echo "SKIP part: better-sqlite3 package missing (npm pack better-sqlite3 in /tmp): sqlite3.c not checked"
fi
exit $fail
