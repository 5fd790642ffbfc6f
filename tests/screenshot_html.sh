#!/bin/bash
# Takes a screenshot of the HTML frame page that zeb writes for the small C
# project, with headless Chromium. Run by hand:
#   tests/screenshot_html.sh <bin folder> [output png]
# The pages are written into a temporary folder; the PNG goes to the given
# path (default: ./zeb_frame.png). Needs chromium (apt-get install -y chromium).
set -eu
bin=$(cd "${1:?usage: screenshot_html.sh <bin folder> [output png]}" && pwd)
out=${2:-$PWD/zeb_frame.png}
case "$out" in /*) ;; *) out="$PWD/$out" ;; esac
tests=$(cd "$(dirname "$0")" && pwd)
browser=$(command -v chromium || command -v chromium-browser || command -v google-chrome || true)
if [ -z "$browser" ]; then
    echo "no Chromium found (apt-get install -y chromium)" >&2
    exit 1
fi

work=$(mktemp -d)
profile=$(mktemp -d)
trap 'rm -rf "$work" "$profile"' EXIT
cp "$tests/fixtures/stree/pages_c"/* "$work/"
(cd "$work" && "$bin/zeb" -I -HTML -RTF main.c >zeb.out 2>&1) || {
    cat "$work/zeb.out" >&2
    exit 1
}
if [ ! -f "$work/zebmain.htm" ]; then
    echo "zeb wrote no frame page:" >&2
    cat "$work/zeb.out" >&2
    exit 1
fi

# The page set is opened from disk, as a user opens it.
"$browser" --headless --no-sandbox --disable-gpu --disable-quic --disable-background-networking \
    --disable-component-update --disable-sync --no-first-run --user-data-dir="$profile" \
    --screenshot="$out" --window-size=1200,800 "file://$work/zebmain.htm" >/dev/null 2>&1
echo "screenshot: $out"
