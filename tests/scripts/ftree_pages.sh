#!/bin/bash
# Runs zok with HTML and RTF output on the small C project and on a C++
# source whose function names hold <, > and &, and checks the page set:
# every link ("#n", "#x", "#f" anchors, pages, frame sources, buttons)
# resolves, every source link names an existing file, every page parses
# with xmllint's HTML parser without a complaint (each anchor defined once),
# the names show as written; the RTF file's groups balance and every jump
# names a topic of the file. Also: a prefix in capitals names the pages in
# lower case, in the folder "-HTML" names; "-NOREL" repeats no anchor.
# Arguments: the bin folder, the tests folder.
set -u
shopt -s nullglob
bin=$(cd "$1" && pwd)
tests=$(cd "$2" && pwd)
zok="$bin/zok"
command -v xmllint >/dev/null 2>&1 || { echo "SKIP: xmllint not installed (libxml2-utils)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAILED: $*"; status=1; }

lint_pages() {
    local out page
    for page in "$1"/*.htm; do
        out=$(xmllint --html --noout "$page" 2>&1)
        [ -z "$out" ] || { fail "xmllint $page"; echo "$out" | head -5; }
    done
}

run_zok() {
    # $1: folder; the rest: zok arguments
    local dir=$1
    shift
    (cd "$dir" && "$zok" "$@" >zok.out 2>&1) || { fail "zok $* ended with $?"; cat "$dir/zok.out"; }
}

# The C project with every list that has a page form.
mkdir -p "$work/c"
cp "$tests"/fixtures/ftree_reports/c/* "$work/c/"
run_zok "$work/c" -m -HTML -RTF -HTMLHELP -Z main.c util.c
lint_pages "$work/c"
python3 "$tests/scripts/html_links.py" "$work/c" zok "int main()|static int depth()" || fail "links of the C pages"
python3 "$tests/scripts/rtf_check.py" "$work/c/ZOK.RTF" --jumps || fail "RTF of the C project"
for p in zok zoknames zokfiles zokxref zokstat zokindex zokmain zoknavig zokcont; do
    [ -s "$work/c/$p.htm" ] || fail "missing page $p.htm"
done
[ -s "$work/c/zok.hhp" ] || fail "missing zok.hhp"
[ -s "$work/c/ZOK.HPJ" ] || fail "missing ZOK.HPJ"
# Every function expanded in the list has its anchor on the call-tree page
# and its entry on the cross-reference page.
n=$(grep -o '  ([0-9]*) <' "$work/c/ZOK.LST" | sort -u | wc -l)
a=$(grep -o '<A NAME="n[1-9][0-9]*">' "$work/c/zok.htm" | sort -u | wc -l)
x=$(grep -o '<A NAME="x[1-9][0-9]*">' "$work/c/zokxref.htm" | sort -u | wc -l)
[ "$n" -gt 5 ] && [ "$a" = "$n" ] && [ "$x" = "$n" ] || fail "numbers $n, call-tree anchors $a, cross-reference anchors $x"

# Names with <, > and &, a name in "others"; a prefix in capitals and a
# folder of its own.
mkdir -p "$work/cpp/html"
cp "$tests"/fixtures/ftree_pages/cpp/* "$work/cpp/"
run_zok "$work/cpp" -C++ -m -HTMLhtml -HTMLPREFOO -RTF -Z ops.cpp
lint_pages "$work/cpp/html"
python3 "$tests/scripts/html_links.py" "$work/cpp/html" foo "bool operator <()|bool operator >()|Point operator &()|int _hidden()" \
    || fail "links of the C++ pages"
python3 "$tests/scripts/rtf_check.py" "$work/cpp/ZOK.RTF" --jumps || fail "RTF of the C++ project"
grep -q 'K{\\footnote operator <}' "$work/cpp/ZOK.RTF" || fail "RTF keyword of operator <"
grep -q '<A NAME="others"></A>' "$work/cpp/html/foonames.htm" || fail "others section"
sed -n '/NAME="others"/,/Back to/p' "$work/cpp/html/foonames.htm" | grep -q '_hidden' || fail "_hidden not under others"

# "-NOREL" expands a function at every occurrence, its anchor stays single
# (xmllint would complain of a repeated anchor).
mkdir -p "$work/norel"
cp "$tests"/fixtures/ftree_reports/c/* "$work/norel/"
run_zok "$work/norel" -m -NOREL -d3 -HTML -RTF main.c util.c
lint_pages "$work/norel"
python3 "$tests/scripts/html_links.py" "$work/norel" zok "" || fail "links of the -NOREL pages"
python3 "$tests/scripts/rtf_check.py" "$work/norel/ZOK.RTF" --jumps || fail "RTF of the -NOREL run"
[ "$(grep -o 'footnote 2}K' "$work/norel/ZOK.RTF" | wc -l)" = 1 ] || fail "topic 2 written more than once"
exit $status
