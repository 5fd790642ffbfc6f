#!/bin/bash
# Opens the HTML page sets that zeb and zok write in headless Chromium, once from
# disk (file://) and once served by "python3 -m http.server", and works them
# as a reader would: the start page shows the index and the calltree, every
# button loads its page into the display frame, "Hide Index" and "Show Index"
# switch the frames, a names-page link and an index link move the display
# frame to the type, a "view source" link opens the source file; no script
# may fail on the way (html_browser.py does the browsing).
# Arguments: the bin folder, the tests folder. Exits 77 (skipped) when
# chromium, chromedriver or python3-selenium is missing. With
# ZEB_SCREENSHOTS=<folder> the start page from disk is photographed before
# and after "Hide Index".
set -u
bin=$(cd "$1" && pwd)
tests=$(cd "$2" && pwd)
zeb="$bin/zeb"

export CHROMIUM=${CHROMIUM:-$(command -v chromium || true)}
export CHROMEDRIVER=${CHROMEDRIVER:-$(command -v chromedriver || true)}
python=""
for p in /usr/bin/python3 python3; do
    if "$p" -c 'import selenium' 2>/dev/null; then
        python=$p
        break
    fi
done
if [ -z "$CHROMIUM" ] || [ -z "$CHROMEDRIVER" ] || [ -z "$python" ]; then
    echo "SKIP: needs chromium, chromium-driver and python3-selenium"
    exit 77
fi

work=$(mktemp -d)
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
status=0

run_zeb() {
    # $1: fixture folder; the rest: zeb arguments
    local project=$1
    shift
    cp -r "$tests/fixtures/stree/$project" "$work/$project"
    (cd "$work/$project" && "$zeb" "$@" >zeb.out 2>&1) || {
        echo "zeb failed in $project:"
        cat "$work/$project/zeb.out"
        status=1
    }
}

# The C project: default prefix, five page buttons.
run_zeb pages_c -I -HTML main.c
cases=("file://$work/pages_c/zebmain.htm" zeb CALL,XREF,NAME,FILE,STAT)

# The C++ project with class tree: own prefix, pages in a folder of their
# own, seven page buttons.
mkdir -p "$work/pages_cpp_out"
run_zeb pages_cpp -I -C++ -b -HTML../pages_cpp_out -HTMLPREProj main.cpp
cases+=("file://$work/pages_cpp_out/projmain.htm" proj CALL,XREF,NAME,FILE,CLASS,METRICS,STAT)

# zok's pages of the small C project of its reports.
mkdir -p "$work/zok_c"
cp "$tests"/fixtures/ftree/ftree_reports/c/* "$work/zok_c/"
(cd "$work/zok_c" && "$bin/zok" -m -HTML main.c util.c >zok.out 2>&1) || {
    echo "zok failed:"
    cat "$work/zok_c/zok.out"
    status=1
}
cases+=("file://$work/zok_c/zokmain.htm" zok CALL,XREF,NAME,FILE,STAT)

# The C project served over HTTP on a free port of the loopback address.
"$python" -u -m http.server 0 --bind 127.0.0.1 --directory "$work/pages_c" >"$work/server.out" 2>&1 &
server=$!
port=""
for _ in $(seq 100); do
    port=$(sed -n 's/.* port \([0-9][0-9]*\).*/\1/p' "$work/server.out" | head -1)
    [ -n "$port" ] && break
    sleep 0.1
done
if [ -z "$port" ]; then
    echo "the HTTP server did not start:"
    cat "$work/server.out"
    status=1
else
    cases+=("http://127.0.0.1:$port/zebmain.htm" zeb CALL,XREF,NAME,FILE,STAT)
fi

"$python" "$tests/scripts/html_browser.py" "${ZEB_SCREENSHOTS:--}" "${cases[@]}" || status=1
exit $status
