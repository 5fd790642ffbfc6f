#!/bin/bash
# Runs zeb with HTML output on the small C and C++ projects and checks the
# page set: every link target (pages and "#..." anchors, frame sources, the
# buttons' pages) exists, every source link (a file: HREF and the same file in
# its vsrc(...)) names a source file that exists, every page parses with
# xmllint's HTML parser without a complaint (so every anchor name is defined
# once), and names holding <, >, & or quotes show as written.
# Arguments: the bin folder, the tests folder.
set -u
shopt -s nullglob
bin=$(cd "$1" && pwd)
tests=$(cd "$2" && pwd)
zeb="$bin/zeb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

if ! command -v xmllint >/dev/null 2>&1; then
    echo "xmllint not found (package libxml2-utils)"
    exit 1
fi

check_pages() {
    # $1: folder of the pages, $2: prefix, $3: names that must show as written
    python3 "$tests/scripts/html_links.py" "$1" "$2" "$3"
}

# The RTF file's groups are balanced: every brace that is not escaped opens
# or closes a group, so names holding braces must be escaped.
check_rtf() {
    python3 "$tests/scripts/rtf_check.py" "$1"
}

lint_pages() {
    local out
    for page in "$1"/*.htm; do
        out=$(xmllint --html --noout "$page" 2>&1)
        if [ -n "$out" ]; then
            echo "xmllint: $page"
            echo "$out" | head -5
            status=1
        fi
    done
}

run_zeb() {
    # $1: project folder name; the rest: zeb arguments
    local project=$1
    shift
    mkdir -p "$work/$project"
    cp "$tests/fixtures/stree/$project"/* "$work/$project/"
    (cd "$work/$project" && "$zeb" "$@" >zeb.out 2>&1)
    local rc=$?
    if [ $rc -ne 0 ]; then
        echo "zeb ended with $rc in $project:"
        cat "$work/$project/zeb.out"
        status=1
    fi
}

# The C project: default prefix, pages in the working directory.
run_zeb pages_c -I -HTML -RTF -HTMLHELP main.c
lint_pages "$work/pages_c"
check_pages "$work/pages_c" zeb "a&b's.h|br{ace}.h" || status=1
check_rtf "$work/pages_c/ZEB.RTF" || status=1

# The C++ project: own prefix, pages in a folder of their own, class metrics
# page, class inheritance tree page (-b) and its RTF topic.
mkdir -p "$work/pages_cpp/html"
run_zeb pages_cpp -I -C++ -b -oom -RTF -HTMLhtml -HTMLPREProj main.cpp
lint_pages "$work/pages_cpp/html"
check_pages "$work/pages_cpp/html" proj "Box<int>|Box<Point>|operator < () const|&centre" || status=1
check_rtf "$work/pages_cpp/ZEB.RTF" || status=1
grep -q 'NAME="c1"' "$work/pages_cpp/html/projclass.htm" || { echo "class tree page without a tree"; status=1; }

# Real headers nobody here wrote: a source that includes a few system
# headers, followed in-process; hundreds of types, files and links.
mkdir -p "$work/system"
printf '#include <stdio.h>\n#include <time.h>\n#include <sys/stat.h>\n#include <netinet/in.h>\nstruct mine { struct timespec t; FILE *f; };\n' >"$work/system/sys.c"
incs=(-I/usr/include)
multiarch=$(gcc -print-multiarch 2>/dev/null || true)
[ -n "$multiarch" ] && [ -d "/usr/include/$multiarch" ] && incs+=("-I/usr/include/$multiarch")
gccinc=$(gcc -print-file-name=include 2>/dev/null || true)
[ -n "$gccinc" ] && [ -d "$gccinc" ] && incs+=("-I$gccinc")
(cd "$work/system" && "$zeb" "${incs[@]}" -HTML -RTF sys.c >zeb.out 2>&1) || {
    echo "zeb failed on the system headers:"
    tail -20 "$work/system/zeb.out"
    status=1
}
lint_pages "$work/system"
check_pages "$work/system" zeb "" || status=1
check_rtf "$work/system/ZEB.RTF" || status=1

exit $status
