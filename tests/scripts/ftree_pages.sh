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
cp "$tests"/fixtures/ftree/ftree_reports/c/* "$work/c/"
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

# The pages and the RTF file of the C project against the expected files
# (the scratch folder and the dates masked); KAL_UPDATE_EXPECTED=1 writes
# them instead.
expected="$tests/expected/ftree/ftree_pages"
masked() {
    sed -e "s#$work#WORK#g" -e 's#[0-9][0-9]/[0-9][0-9]/[0-9][0-9][0-9][0-9]#MM/DD/YYYY#g' \
        -e 's#TIME: [0-9:]*#TIME: HH:MM:SS#' "$1"
}
for p in zok.htm zokxref.htm zoknames.htm zokfiles.htm zokindex.htm zoknavig.htm ZOK.RTF; do
    if [ "${KAL_UPDATE_EXPECTED:-}" = 1 ]; then
        mkdir -p "$expected"
        masked "$work/c/$p" > "$expected/c_$p"
    elif ! diff -u "$expected/c_$p" <(masked "$work/c/$p") > "$work/diff.txt"; then
        fail "$p differs from the expected file"
        head -40 "$work/diff.txt"
    fi
done
# The cross-reference page counts the calls as the "-Z" list does: the same
# "calls to, calls from" figures per function.
figures() {
    python3 -c '
import html, re, sys
text = open(sys.argv[1], encoding="utf-8").read()
if sys.argv[1].endswith(".htm"):
    text = html.unescape(re.sub(r"<[^>]*>", "", text))
for m in sorted(re.findall(r"^(?:.* )?(\S+?)\(\)  .*<(\d+ calls to, \d+ calls from)>$", text, re.M)):
    print(*m)' "$1"
}
if ! diff <(figures "$work/c/ZOK.LST") <(figures "$work/c/zokxref.htm") >/dev/null || [ -z "$(figures "$work/c/ZOK.LST")" ]; then
    fail "call figures of the cross-reference page and the -Z list differ"
    diff <(figures "$work/c/ZOK.LST") <(figures "$work/c/zokxref.htm") | head
fi

# Names with <, > and &, a name in "others"; a prefix in capitals and a
# folder of its own.
mkdir -p "$work/cpp/html"
cp "$tests"/fixtures/ftree/ftree_pages/cpp/* "$work/cpp/"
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
cp "$tests"/fixtures/ftree/ftree_reports/c/* "$work/norel/"
run_zok "$work/norel" -m -NOREL -d3 -HTML -RTF main.c util.c
lint_pages "$work/norel"
python3 "$tests/scripts/html_links.py" "$work/norel" zok "" || fail "links of the -NOREL pages"
python3 "$tests/scripts/rtf_check.py" "$work/norel/ZOK.RTF" --jumps || fail "RTF of the -NOREL run"
[ "$(grep -o 'footnote 2}K' "$work/norel/ZOK.RTF" | wc -l)" = 1 ] || fail "topic 2 written more than once"
# Called-by trees, root lines only, all functions, "-l1", "-noundef", the
# file trees, and no tree at all (the page head and topic still open): every
# link still resolves.
k=0
for opts in "-R -c" "-f" "-a -V -z -y -C" "-l1 -noundef -u" "-Qutil.c -S+ -Smain" "-Snothere"; do
    k=$((k + 1))
    mkdir -p "$work/o$k"
    cp "$tests"/fixtures/ftree/ftree_reports/c/* "$work/o$k/"
    # shellcheck disable=SC2086
    run_zok "$work/o$k" -m $opts -HTML -RTF -Z main.c util.c
    lint_pages "$work/o$k"
    python3 "$tests/scripts/html_links.py" "$work/o$k" zok "" >/dev/null || fail "links with $opts"
    python3 "$tests/scripts/rtf_check.py" "$work/o$k/ZOK.RTF" --jumps >/dev/null || fail "RTF with $opts"
done

# 1000 to 1999 functions: the RTF topic bases are 2000 (cross reference)
# and 4000 (files), and every jump still finds its topic.
mkdir -p "$work/many"
python3 -c '
print("void main(void)\n{")
for i in range(1500):
    print("    f%d();" % i)
print("}")
for i in range(1500):
    print("void f%d(void) { }" % i)' > "$work/many/many.c"
run_zok "$work/many" -m -RTF many.c
python3 "$tests/scripts/rtf_check.py" "$work/many/ZOK.RTF" --jumps || fail "RTF of 1501 functions"
grep -q '#{\\footnote 2001}' "$work/many/ZOK.RTF" || fail "no cross-reference topic 2001"
grep -q '#{\\footnote 4001}' "$work/many/ZOK.RTF" || fail "no file topic 4001"
exit $status
