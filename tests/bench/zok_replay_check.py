#!/usr/bin/env python3
"""Compares two zok output folders of the same multi-unit run, made before and
after headers were read once per run: a header's calls listed once, not once
per unit that includes it.

  zok_replay_check.py OLD_DIR NEW_DIR

Checks, and prints what differs:
  TAGS          identical;
  KALFS.DBF     the same entries (every row the same, ids included);
  KALFE.DBF     the same set of distinct (caller, callee, line) call rows;
  ZOK.LST       the same lines once each call-tree line that repeats a call
                already listed under the same caller is taken out (old and
                new alike), with dates and times masked.
Exit 0 when all hold, 1 otherwise.
"""
import re
import struct
import sys
from pathlib import Path


def dbf_rows(path):
    data = Path(path).read_bytes()
    count, header, length = struct.unpack_from('<IHH', data, 4)
    fields = []
    pos = 32
    while data[pos] != 0x0D:
        name = data[pos:pos + 11].split(b'\0')[0].decode('latin-1')
        fields.append((name, data[pos + 16]))
        pos += 32
    rows = []
    for i in range(count):
        rec = data[header + i * length:header + (i + 1) * length]
        if not rec or rec[0:1] == b'*':
            continue
        values, at = {}, 1
        for name, width in fields:
            values[name] = rec[at:at + width].decode('latin-1').strip()
            at += width
        rows.append(values)
    return fields, rows


DATE = re.compile(r'(Mon|Tue|Wed|Thu|Fri|Sat|Sun) \w{3} +\d+ \d\d:\d\d:\d\d \d{4}')
# Numbers that follow from the calls listed: call counts and the numbers of
# the places a tree refers back to.
# The file tables (-C): the functions called, per function and on average.
CALLED = re.compile(r"(\[\d+,\d+,\d+,[\d.]+,)\d+|(AVERAGE VALUES: [\d.]+, [\d.]+, [\d.]+, [\d.]+, )[\d.]+")
COUNTS = re.compile(r"\d+(?= calls?\b)|(?<=<)\d+|\(\d+\)")


def lst_without_repeats(path):
    """ZOK.LST with every call-tree line that repeats a call already listed
    under the same caller (and what is listed below it) taken out, the tree
    drawing reduced to the depth, dates and derived numbers masked."""
    out = []
    stack = []   # [column, seen texts or None when skipped]
    for raw in Path(path).read_text(encoding='utf-8', errors='replace').split('\n'):
        line = CALLED.sub(lambda m: (m.group(1) or m.group(2)) + '#', DATE.sub('<date>', raw))
        marks = [i for i in (line.find('\u251c'), line.find('\u2514')) if i >= 0]
        if not marks and line.strip(' \u2502') == '' and '\u2502' in line:
            continue   # a spacer inside a tree: its bars follow from the lines around it
        if not marks:
            stack = [[-1, set()]]
            out.append(COUNTS.sub('#', line))
            continue
        column = min(marks)
        # The callee: a first listing adds its details, later ones refer
        # back to it.
        text = line[column + 1:].strip()
        text = text[:text.find('()') + 2] if '()' in text else COUNTS.sub('#', text)
        while stack and stack[-1][0] >= column:
            stack.pop()
        parent = stack[-1][1] if stack else None
        if parent is None or text in parent:
            stack.append([column, None])
            continue
        parent.add(text)
        stack.append([column, set()])
        out.append('%d|%s' % (len(stack) - 1, text))
    return out


def main():
    old, new = Path(sys.argv[1]), Path(sys.argv[2])
    ok = True
    if (old / 'TAGS').exists() or (new / 'TAGS').exists():
        same = (old / 'TAGS').read_bytes() == (new / 'TAGS').read_bytes()
        print('TAGS', 'identical' if same else 'DIFFER')
        ok &= same
    if (old / 'KALFS.DBF').exists():
        _, a = dbf_rows(old / 'KALFS.DBF')
        _, b = dbf_rows(new / 'KALFS.DBF')
        same = a == b
        print('KALFS rows %d/%d' % (len(a), len(b)), 'same' if same else 'DIFFER')
        if not same:
            for i, (x, y) in enumerate(zip(a, b)):
                if x != y:
                    print('  first difference at row', i + 1, '\n   old', x, '\n   new', y)
                    break
        ok &= same
    if (old / 'KALFE.DBF').exists():
        fe, a = dbf_rows(old / 'KALFE.DBF')
        _, b = dbf_rows(new / 'KALFE.DBF')
        _, sa = dbf_rows(old / 'KALFS.DBF')
        names = [f for f, _ in fe]
        def keyset(rows):
            return {tuple(r[n] for n in names) for r in rows}
        ka, kb = keyset(a), keyset(b)
        same = ka == kb
        print('KALFE fields', names)
        print('KALFE rows %d/%d, distinct %d/%d' % (len(a), len(b), len(ka), len(kb)), 'same' if same else 'DIFFER')
        if not same:
            print('  only old:', sorted(ka - kb)[:5], '\n  only new:', sorted(kb - ka)[:5])
        ok &= same
    if (old / 'ZOK.LST').exists():
        a = lst_without_repeats(old / 'ZOK.LST')
        b = lst_without_repeats(new / 'ZOK.LST')
        same = a == b
        print('ZOK.LST lines without repeats %d/%d' % (len(a), len(b)), 'same' if same else 'DIFFER')
        if not same:
            import difflib
            for n, d in enumerate(difflib.unified_diff(a, b, 'old', 'new', n=1, lineterm='')):
                print(' ', d)
                if n > 40:
                    break
        ok &= same
    return 0 if ok else 1


if __name__ == '__main__':
    sys.exit(main())
