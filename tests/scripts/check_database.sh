#!/bin/bash
# Writes the analysis database of a small source tree and of a source of more
# than 99,999 lines with "zeb -G", checks both with the independent checker
# (dbfread), reads them back with "-g" and compares the reports of both runs.
# usage: check_database.sh BIN_DIR TESTS_DIR
set -u
bin=$(cd "$1" && pwd)
tests=$(cd "$2" && pwd)
zeb=$bin/zeb
checker="/usr/bin/python3 $tests/scripts/check_database.py"
if ! /usr/bin/python3 -c 'import dbfread' 2>/dev/null; then
    echo "python3-dbfread not installed: skipped"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
check() { if ! "$@"; then echo "FAILED: $*"; fail=1; fi; }

# 1. A small tree: write, check, read back, compare the lists.
mkdir -p "$work/src" "$work/db" "$work/one" "$work/two"
cp "$tests"/fixtures/stree/database/*.[ch] "$work/src/"
cd "$work/src" || exit 1
check "$zeb" -G../db/PROJ -I -oone.lst draw.c undo.c > ../one/messages.txt
check $checker ../db/PROJ
for t in SN SS SD SE SF SI; do
    check test -s "../db/PROJ$t.DBF"
done
check grep -q -- '-G../db/PROJ' ../db/PROJSX.CMD
check grep -qx 'draw.c' ../db/PROJSX.SRC
# No more than 99,999 of anything here: every numeric field has its listed width.
$checker ../db/PROJ > ../db/check.txt
if grep -q widened ../db/check.txt; then echo "FAILED: a field was widened"; fail=1; fi
check "$zeb" -g../db/PROJ -otwo.lst > ../two/messages.txt
if grep -q 'error' ../two/messages.txt; then echo "FAILED: errors reading the database"; cat ../two/messages.txt; fail=1; fi
# The lists of both runs agree but for the creation date and the
# preprocessor line and conditional counts, which the database does not keep.
strip() {
    grep -v 'File creation date' "$1" |
        sed -E 's/, [0-9]+, [0-9.]+ %, [0-9]+, [0-9.]+ %\)$/)/'
}
check test "$(wc -l < one.lst)" -gt 50
check diff <(strip one.lst) <(strip two.lst)
# Writing the read database again gives the same tables.
mkdir -p ../db2
check "$zeb" -g../db/PROJ -G../db2/PROJ -N > /dev/null
for t in SN SS SD SE SF SI; do
    check cmp <(tail -c +33 "../db/PROJ$t.DBF") <(tail -c +33 "../db2/PROJ$t.DBF")
done

# 2. C++ classes with bases: the same for a C++ source.
mkdir -p "$work/cpp"
cd "$work/cpp" || exit 1
cp "$tests/fixtures/stree/database/classes.cpp" .
check "$zeb" -C++ -G -b -oone.lst classes.cpp > messages.txt
check $checker KAL
check "$zeb" -C++ -g -b -otwo.lst > read.txt
if grep -q 'error' read.txt; then echo "FAILED: errors reading the C++ database"; cat read.txt; fail=1; fi
check test "$(wc -l < one.lst)" -gt 50
check diff <(strip one.lst) <(strip two.lst)

# 3. Every form of a base list, and C++ and C sources of the other cases:
# every name, member and base read through the table ids is the model's.
mkdir -p "$work/names"
cd "$work/names" || exit 1
cp "$tests"/fixtures/stree/database/*.cpp "$tests"/fixtures/stree/database/*.[ch] .
for case in "-C++ bases.cpp" "-C++ classes.cpp" "- draw.c"; do
    set -- $case
    option=$1; [ "$option" = "-" ] && option=""
    rm -f KAL*.DBF
    check "$zeb" $option -G -N "$2" > messages.txt
    "$bin/model_records" "$PWD/$2" "$PWD/$2.records" "$option" > /dev/null 2>&1
    check $checker KAL "$2.records"
done
# The caller list and every other list are the same after the round trip:
# a definition's members stay with the entry its body was read under.
check "$zeb" -C++ -G -Z -oone.lst bases.cpp > messages.txt
check "$zeb" -C++ -g -Z -otwo.lst > read.txt
check diff <(strip one.lst) <(strip two.lst)
cat > alias.c <<'SRC'
typedef struct ptr_table_s { int n; struct ptr_table_s *next; } ptr_table;
struct user { ptr_table *t; };
struct other { struct ptr_table_s *u; int k; };
SRC
check "$zeb" -G -Z -oone.lst alias.c > messages.txt
check "$zeb" -g -Z -otwo.lst > read.txt
check diff <(strip one.lst) <(strip two.lst)
# Reading back gives the stored kinds and links: a base does not make a
# template parameter a class again, and a spelling that the first run left
# unlinked is not linked now (googletest's gtest.cc showed both).
check "$zeb" -C++ -G -Z -b -oone.lst relinked.cpp > messages.txt
check "$zeb" -C++ -g -Z -b -otwo.lst > read.txt
check diff <(strip one.lst) <(strip two.lst)
check grep -q '^proc_info  ([0-9]*) <S>' one.lst
# An anonymous body read under its typedef name stays with it in C++ mode,
# where 'struct Info' names it too; a second typedef does not take it.
cat > anon.c <<'SRC'
typedef struct { int a; struct Foo *p; } Info;
typedef Info Info2;
struct Foo { int x; Info2 *back; };
SRC
for mode in "" -C++; do
    check "$zeb" $mode -G -Z -oone.lst anon.c > messages.txt
    check "$zeb" $mode -g -Z -otwo.lst > read.txt
    check diff <(strip one.lst) <(strip two.lst)
done

# 4. More than 99,999 lines: numeric fields are widened, never cut.
mkdir -p "$work/big"
cd "$work/big" || exit 1
{
    echo 'struct first { int a; };'
    for ((i = 0; i < 100010; i++)); do echo '/* filler */'; done
    echo 'struct late {'
    echo '    struct first f;'
    echo '    long count;'
    echo '};'
} > big.c
check "$zeb" -G -N big.c > messages.txt
check $checker KAL > check.txt
cat check.txt
grep -q 'widened' check.txt || { echo "FAILED: no field widened for line 100012"; fail=1; }
check "$zeb" -g -N > read.txt
if grep -q 'error' read.txt; then echo "FAILED: errors reading the wide database"; cat read.txt; fail=1; fi
check "$zeb" -g -GAGAIN -N > /dev/null
for t in SN SS SD SE SF SI; do
    check cmp <(tail -c +33 "KAL$t.DBF") <(tail -c +33 "AGAIN$t.DBF")
done
exit $fail
