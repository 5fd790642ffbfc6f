#!/usr/bin/env python3
"""Compares what a byte-offset program printed with pahole's layout of the
same types in a "gcc -g" object.

usage: offsets_vs_pahole.py PROGRAM_OUTPUT OBJECT

Every member line the program printed must have pahole's offset and size,
every total size pahole's size, and every member pahole shows at the top
level of a type must be printed. Differences by design are counted, not
failed: bit-fields (the program prints no offset for them), members of nested
unnamed structures and unions (anonymous types are left out of the program),
union totals (pahole prints none) and typedefs of anonymous unions (pahole
does not expand them).
"""
import re
import subprocess
import sys

TITLE = re.compile(r'^(\S.*?) <([SU])> <')
MEMBER = re.compile(r'^  (\S+)\s+(\d+)\s+[0-9a-f]{8}\s+(\d+)$')
TOTAL = re.compile(r'^total size\s+(\d+)')
BITFIELD = re.compile(r'^  (\S+)  \(\*\*\*\* bitfield')
PAHOLE_MEMBER = re.compile(r'^\t+(.*?)\s*;\s*/\*\s*(\d+)(:\s*\d+)?\s+(\d+)\s*\*/')


def program_types(path):
    types = []
    for line in open(path, encoding='utf-8', errors='replace'):
        line = line.rstrip('\n')
        m = TITLE.match(line)
        if m:
            types.append({'name': m.group(1), 'members': [], 'bitfields': 0, 'total': None})
            continue
        if not types:
            continue
        m = MEMBER.match(line)
        if m:
            types[-1]['members'].append((m.group(1), int(m.group(2)), int(m.group(3))))
            continue
        if BITFIELD.match(line):
            types[-1]['bitfields'] += 1
            continue
        m = TOTAL.match(line)
        if m:
            types[-1]['total'] = int(m.group(1))
    return types


def member_name(decl):
    """The member's identifier in a pahole declaration ("(*name)(...)" for a
    pointer to a function)."""
    m = re.search(r'\(\s*\*+\s*(\w+)\s*(\[[^\]]*\]\s*)*\)\s*\(', decl)
    if m:
        return m.group(1)
    m = re.search(r'(\w+)\s*(\[[^\]]*\]\s*)*(:\s*\d+)?$', decl)
    return m.group(1) if m else None


def pahole_layout(obj, name):
    """Members at the top level and inside anonymous blocks, and the size."""
    key = name.split(' ', 1)[1] if name.startswith(('struct ', 'union ')) else name
    out = subprocess.run(['pahole', '-C', key, obj], capture_output=True, text=True).stdout
    top, nested, size, depth = {}, {}, None, 0
    if out.startswith('union ') and '{' in out:
        size = 'union'   # pahole prints no size for a union
    for line in out.splitlines():
        if depth == 1:
            m = PAHOLE_MEMBER.match(line)
            if m:
                ident = member_name(m.group(1))
                if ident:
                    top[ident] = (int(m.group(2)), int(m.group(4)), bool(m.group(3)))
        elif depth == 2 and re.match(r'^\t\}\s*\w', line):
            # "} name;": a member of a nested type without a name of its own.
            m = PAHOLE_MEMBER.match(line)
            ident = member_name(m.group(1)[1:]) if m else None
            if ident:
                top[ident] = (int(m.group(2)), int(m.group(4)), False)
        elif depth > 1:
            m = PAHOLE_MEMBER.match(line)
            if m:
                ident = member_name(m.group(1))
                if ident:
                    nested[ident] = (int(m.group(2)), int(m.group(4)))
        s = re.search(r'/\* size: (\d+),', line)
        if s and depth == 1:
            size = int(s.group(1))
        depth += line.count('{') - line.count('}')
    return top, nested, size


def main():
    output, obj = sys.argv[1], sys.argv[2]
    faults, values, bitfields, anonymous = [], 0, 0, 0
    unexpanded, union_totals = [], 0
    types = program_types(output)
    for t in types:
        top, nested, size = pahole_layout(obj, t['name'])
        if size is None and t['name'].startswith('union ') is False and not top:
            # "typedef union  name;": pahole does not expand a typedef of an
            # anonymous union.
            out = subprocess.run(['pahole', '-C', t['name'], obj], capture_output=True,
                                 text=True).stdout
            if out.startswith('typedef union '):
                unexpanded.append(t['name'])
                continue
        if size is None:
            faults.append('%s: pahole does not know the type' % t['name'])
            continue
        if size == 'union':
            union_totals += 1
        elif t['total'] != size:
            faults.append('%s: total size %s, pahole %d' % (t['name'], t['total'], size))
        else:
            values += 1
        printed = set()
        for member, offset, msize in t['members']:
            printed.add(member)
            want = top.get(member) or nested.get(member)
            if want is None:
                faults.append('%s.%s: not in pahole' % (t['name'], member))
            elif (offset, msize) != tuple(want[:2]):
                faults.append('%s.%s: %d/%d, pahole %d/%d' % (t['name'], member, offset, msize,
                                                               want[0], want[1]))
            values += 2
        for member, (_, _, bitfield) in top.items():
            if bitfield:
                bitfields += 1
            elif member not in printed:
                faults.append('%s.%s: pahole member not printed' % (t['name'], member))
        # Members of anonymous unions and structures: pahole shows them
        # inside a block without a member name.
        anonymous += sum(1 for m in nested if m not in printed)
    print('%d types, %d offsets, sizes and totals equal to pahole\'s; by design: %d bit-fields '
          'without offset, %d members of nested unnamed structures and unions (the program leaves anonymous types out); '
          'pahole shows no total of %d unions and does not expand %d typedefs of anonymous '
          'unions (%s)' % (len(types), values, bitfields, anonymous, union_totals,
                           len(unexpanded), ', '.join(unexpanded)))
    for f in faults:
        print('DIFFERENT: ' + f)
    return 1 if faults or not types else 0


if __name__ == '__main__':
    sys.exit(main())
