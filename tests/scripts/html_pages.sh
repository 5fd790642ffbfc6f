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
    python3 - "$1" "$2" "$3" <<'EOF'
import html
import html.parser
import os
import re
import sys
import urllib.parse

folder, prefix, wanted = sys.argv[1], sys.argv[2], sys.argv[3]
faults = []

class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.anchors = set()
        self.links = []
        self.clicks = []
        self.text = []
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'a':
            if a.get('name') is not None:
                self.anchors.add(a['name'])
            if a.get('href') is not None:
                self.links.append(a['href'])
            if a.get('onclick'):
                self.clicks.append((a.get('href'), a['onclick']))
    def handle_data(self, data):
        self.text.append(data)

pages = {}
for name in sorted(os.listdir(folder)):
    if name.endswith('.htm'):
        p = Page()
        with open(os.path.join(folder, name), encoding='latin-1') as f:
            raw = f.read()
        p.feed(raw)
        p.raw = raw
        pages[name] = p

for must in ('main', 'navig', 'cont', 'index', '', 'names', 'files', 'xref', 'stat'):
    if prefix + must + '.htm' not in pages:
        faults.append('missing page %s%s.htm' % (prefix, must))

def js_string(text):
    # The contents of a JavaScript literal in single quotes.
    return re.sub(r"\\(.)", lambda m: {'n': '\n', 'r': '\r'}.get(m.group(1), m.group(1)), text)

checked = 0
for name, p in pages.items():
    for href in p.links:
        if href.startswith('file:'):
            continue   # source links: checked with their vsrc below
        target, _, frag = href.partition('#')
        page = target or name
        if page not in pages:
            faults.append('%s: link to missing page %s' % (name, href))
        elif frag and frag not in pages[page].anchors:
            faults.append('%s: link to missing anchor %s' % (name, href))
        checked += 1
    for href, click in p.clicks:
        m = re.fullmatch(r"return vsrc\('file:((?:[^'\\]|\\.)*)',(\d+)\)", click)
        if not m:
            faults.append('%s: odd onClick %r' % (name, click))
            continue
        if href != 'file:' + js_string(m.group(1)):
            faults.append('%s: link %r opens another file than its vsrc %r' % (name, href, click))
        url = urllib.parse.unquote(js_string(m.group(1)))
        if not url.startswith('//'):
            faults.append('%s: file URL without // %r' % (name, url))
            continue
        path = url[2:]
        if not os.path.exists(path):
            faults.append('%s: vsrc names a missing file %r' % (name, path))
        checked += 1
    # Frame sources, the pages the buttons load and the start page of the
    # other state (a script expression as a source is a page of the table).
    targets = re.findall(r"FRAME SRC=\"?([^\"' >?]+)", p.raw)
    targets += re.findall(r'pages\[\d\] = "([^"]+)"', p.raw)
    targets += re.findall(r'window\.open\("([^"?]+)', p.raw)
    for src in targets:
        if urllib.parse.unquote(src) not in pages:
            faults.append('%s: frame source or button page %s missing' % (name, src))
        checked += 1

# Names with HTML specials show as written in the text of the pages, and
# never stand raw in the files.
alltext = ''.join(''.join(p.text) for p in pages.values())
for name in [w for w in wanted.split('|') if w]:
    if name not in alltext:
        faults.append('name %r is not shown as written' % name)
    if '<' in name and any(name in p.raw for p in pages.values()):
        faults.append('name %r stands unescaped in a page' % name)

for f in faults:
    print(f)
print('%d pages, %d links checked, %d faults' % (len(pages), checked, len(faults)))
sys.exit(1 if faults or checked == 0 else 0)
EOF
}

# The RTF file's groups are balanced: every brace that is not escaped opens
# or closes a group, so names holding braces must be escaped.
check_rtf() {
    python3 - "$1" <<'EOF'
import sys
data = open(sys.argv[1], 'rb').read()
depth, low, i = 0, 0, 0
while i < len(data):
    c = data[i:i + 1]
    if c == b'\\':
        i += 2
        continue
    if c == b'{':
        depth += 1
    elif c == b'}':
        depth -= 1
        low = min(low, depth)
    i += 1
if depth != 0 or low < 0:
    print('%s: unbalanced groups (end depth %d, lowest %d)' % (sys.argv[1], depth, low))
    sys.exit(1)
EOF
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
    cp "$tests/fixtures/$project"/* "$work/$project/"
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
# page.
mkdir -p "$work/pages_cpp/html"
run_zeb pages_cpp -I -C++ -HTMLhtml -HTMLPREProj main.cpp
lint_pages "$work/pages_cpp/html"
check_pages "$work/pages_cpp/html" proj "Box<int>|Box<Point>|operator < () const|&centre" || status=1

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
