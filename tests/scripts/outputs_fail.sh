#!/usr/bin/env bash
# Outputs that cannot be written, tried as a user would: each output option of
# zeb and zok pointed at /dev/full, at a pipe and at a directory. Every run
# must end within seconds with status 1 and a message that names the file
# and the reason, and a good list written beside it must be complete.
# Usage: outputs_fail.sh BIN_DIR TESTS_DIR
set -u
bin=$1
tests=$2
command -v timeout >/dev/null || { echo "timeout missing"; exit 77; }
work=$(mktemp -d /tmp/outfail-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/zeb" "$work/zok"
cp -r "$tests"/fixtures/stree/textlists/. "$work/zeb"/
cp -r "$tests"/fixtures/ftree/ftree_reports/c/. "$work/zok"/
failures=0

# run TOOL TARGET KIND WORDS...: TARGET is made KIND (full, fifo, dir), the
# tool runs in its folder with WORDS plus -okeep.lst; checks status, message
# and keep.lst. (A main list that is no regular file falls back to the
# default name: that case is not here.)
run() {
    local tool=$1 target=$2 kind=$3; shift 3
    cd "$work/$tool" || exit 1
    local srcs
    srcs=$(ls *.c | tr '\n' ' ')
    rm -rf "$target" keep.lst out.txt
    case $kind in
        full) ln -s /dev/full "$target" ;;
        fifo) mkfifo "$target" ;;
        dir) mkdir "$target" ;;
    esac
    timeout 20 "$bin/$tool" -okeep.lst "$@" $srcs >out.txt 2>&1
    local status=$?
    local what="$tool $* ($target as $kind)"
    if [ $status -eq 124 ]; then
        echo "FAIL: $what: still running after 20 s"; failures=$((failures + 1)); return
    fi
    if [ $status -ne 1 ]; then
        echo "FAIL: $what: status $status, want 1"; sed 's/^/    /' out.txt | tail -5; failures=$((failures + 1))
    fi
    local reason
    case $kind in full) reason="is a device" ;; fifo) reason="is a pipe" ;; dir) reason="is a directory" ;; esac
    if ! grep -q -- "$target.*$reason\|$reason.*$target" out.txt; then
        echo "FAIL: $what: no message naming the file and \"$reason\""; sed 's/^/    /' out.txt | tail -5
        failures=$((failures + 1))
    fi
    if ! grep -q "^total LOC:" keep.lst 2>/dev/null; then
        echo "FAIL: $what: the good list keep.lst is not complete"; failures=$((failures + 1))
    fi
    rm -rf "$target"
}

for kind in full fifo dir; do
    # zeb: RTF, TAGS, graph files, text tables, file list, database
    run zeb X.RTF $kind -RTFX.RTF
    run zeb T.TAGS $kind -TAGST.TAGS
    run zeb G.DOT $kind -DOTG.DOT
    run zeb G.GML $kind -GMLG.GML
    run zeb G.VCG $kind -VCGG.VCG
    run zeb ZEBITEMS.TXT $kind -e
    run zeb ZEBFILES.LST $kind -FILES
    run zeb DBSSN.DBF $kind -GDBS
    run zeb DBSSX.CMD $kind -GDBS
    # zok: RTF, TAGS, graph files, database, tables
    run zok Y.RTF $kind -RTFY.RTF
    run zok T.TAGS $kind -TAGST.TAGS
    run zok G.DOT $kind -DOTG.DOT
    run zok DBFFS.DBF $kind -GDBF
    run zok DBFFX.SRC $kind -GDBF
    run zok ZOKITEMS.TXT $kind -e
done

# A source path holding a tab or a line end leaves every tag line whole.
mkdir "$work/tags" && cd "$work/tags" || exit 1
printf 'struct s { int a; };\nint f(void) { return 0; }\n' >"$(printf 'tab\there.c')"
printf 'struct t { int b; };\nint g(void) { return f(); }\n' >"$(printf 'line\nend.c')"
printf 'struct u { int c; };\nint h(void) { return g(); }\n' >plain.c
"$bin/zeb" -TAGSzeb.tags ./*.c >/dev/null 2>&1
"$bin/zok" -TAGSzok.tags -CTAGSzok.ctags ./*.c >/dev/null 2>&1
for f in zeb.tags zok.tags zok.ctags; do
    if [ ! -s $f ] || awk -F'\t' 'NF != 3 { bad = 1 } END { exit !bad }' $f; then
        echo "FAIL: $f has a line without three fields (or is empty):"; cat -A $f | head -5; failures=$((failures + 1))
    fi
done

if [ $failures -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "every failed output was named, ended the run with 1 and left the good list whole"
