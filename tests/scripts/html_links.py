#!/usr/bin/python3
"""Link checker of an HTML page set (zeb's and zok's): every link target
(pages and "#..." anchors, frame sources, the buttons' pages) exists, every
source link (a file: HREF and the same file in its vsrc(...)) names a source
file that exists, and names holding <, >, & or quotes show as written.

usage: html_links.py FOLDER PREFIX 'name|name|...'
"""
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
