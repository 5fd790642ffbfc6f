#!/usr/bin/python3
"""Checks an RTF help source: its groups are balanced (every brace that is
not escaped opens or closes a group, so names holding braces must be
escaped); with --jumps also every hidden jump target "{\\v id}" names a
topic "#{\\footnote id}" of the file.

usage: rtf_check.py FILE [--jumps]
"""
import re
import sys

path = sys.argv[1]
data = open(path, 'rb').read()
faults = []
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
    faults.append('%s: unbalanced groups (end depth %d, lowest %d)' % (path, depth, low))
if '--jumps' in sys.argv[2:]:
    text = data.decode('latin-1')
    topics = set(re.findall(r'#\{\\footnote (?:\\pard\\plain \\f1\\fs20 # )?([^{}]+)\}', text))
    jumps = re.findall(r'\{\\v ([^{}]+)\}', text)
    for target in sorted(set(jumps) - topics):
        faults.append('%s: jump to a missing topic %s' % (path, target))
    print('%s: %d jumps to %d topics checked' % (path, len(jumps), len(topics)))
for f in faults:
    print(f)
sys.exit(1 if faults else 0)
