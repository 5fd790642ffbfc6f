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
cp "$tests/fixtures/pages_c"/* "$work/"
(cd "$work" && "$bin/zeb" -I -HTML -RTF main.c >zeb.out 2>&1) || {
    cat "$work/zeb.out" >&2
    exit 1
}
if [ ! -f "$work/zebmain.htm" ]; then
    echo "zeb wrote no frame page:" >&2
    cat "$work/zeb.out" >&2
    exit 1
fi

# The frame pages talk to each other through JavaScript (parent.state,
# parent.source); a browser lets frames do that only when they share an
# origin, which file: pages do not. So the pages are served over HTTP on a
# free local port for the screenshot.
python3 - "$work" "$work/.port" <<'EOF_PY' &
import functools, http.server, sys
class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass
handler = functools.partial(Quiet, directory=sys.argv[1])
server = http.server.HTTPServer(('127.0.0.1', 0), handler)
with open(sys.argv[2], 'w') as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
EOF_PY
server=$!
trap 'kill "$server" 2>/dev/null; rm -rf "$work" "$profile"' EXIT
for _ in $(seq 50); do
    [ -s "$work/.port" ] && break
    sleep 0.1
done
port=$(cat "$work/.port")

"$browser" --headless --no-sandbox --disable-gpu --disable-background-networking \
    --disable-component-update --no-first-run --user-data-dir="$profile" \
    --screenshot="$out" --window-size=1200,800 "http://127.0.0.1:$port/zebmain.htm" >/dev/null 2>&1
echo "screenshot: $out"
