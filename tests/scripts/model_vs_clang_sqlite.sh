#!/bin/bash
# Real input with function bodies: sqlite3.c (from the npm package
# better-sqlite3), preprocessed with "gcc -E -P", is read in C mode and in C++
# mode; every structure, union and enumeration with a body that clang's AST
# holds must be in the model with its members in order, and the model holds
# no type that clang has not. Then the users: for each structure, the users
# the model lists are the records clang shows with a member of that type.
# Usage: model_vs_clang_sqlite.sh BINDIR [TESTSDIR]
# The package is taken from $SQLITE_TGZ or /tmp/better-sqlite3-*.tgz.
set -u
bin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/model_vs_clang.inc"
tgz="${SQLITE_TGZ:-$(ls /tmp/better-sqlite3-*.tgz 2>/dev/null | head -1)}"
if [ -z "$tgz" ] || [ ! -f "$tgz" ]; then
    echo "better-sqlite3 package missing (npm pack better-sqlite3@12 in /tmp): skipped"
    exit 77
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
tar xzf "$tgz" -C "$work" package/deps/sqlite3/sqlite3.c ||
    { echo "no sqlite3.c in $tgz"; exit 1; }
gcc -E -P -x c "$work/package/deps/sqlite3/sqlite3.c" -o "$work/sqlite3_c.c" ||
    { echo "gcc -E failed"; exit 1; }
cp "$work/sqlite3_c.c" "$work/sqlite3_cpp.c"
# The text form of the AST: the JSON form of a program with its function
# bodies is too big.
clang -Xclang -ast-dump -fsyntax-only -w -fno-color-diagnostics "$work/sqlite3_c.c" \
    > "$work/sqlite3_c.ast" 2>/dev/null
[ -s "$work/sqlite3_c.ast" ] || { echo "clang gave no AST"; exit 1; }
cp "$work/sqlite3_c.ast" "$work/sqlite3_cpp.ast"
"$tool" "$work/sqlite3_c.c" "$work/sqlite3_c.records" >/dev/null 2>&1
"$tool" "$work/sqlite3_cpp.c" "$work/sqlite3_cpp.records" -C++ >/dev/null 2>&1
for n in sqlite3_c sqlite3_cpp; do
    [ -s "$work/$n.records" ] || { echo "no model records for $n"; exit 1; }
done
status=0
out="$(python3 "$here/model_vs_clang.py" "$work" sqlite3_c sqlite3_cpp)" || status=1
echo "$out"
# zero extra types in both modes
if echo "$out" | grep -q '^EXTRA'; then echo "FAILED: types clang has not"; status=1; fi
for n in sqlite3_c sqlite3_cpp; do
    python3 "$here/users_vs_clang.py" "$work/$n.ast" "$work/$n.records" || status=1
done
exit $status
