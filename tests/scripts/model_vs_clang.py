#!/usr/bin/env python3
"""Compares the structures, unions and enumerations of the model with the
ones clang sees, for preprocessed system headers.

Usage: model_vs_clang.py [-jN] WORKDIR NAME...   (for each NAME the files
NAME.c (the preprocessed text), NAME.json (clang's AST dump) and NAME.records
(the model's records) must exist in WORKDIR).

Prints per header the number of records clang has, how many of them the model
holds, and how many have the same members in the same order; then every
difference with its class. Exit status 1 when a record that clang sees is
missing from the model, or a member difference falls outside the known
classes.

An optional NAME.errors holds clang's diagnostics for the file. Where clang
reported an error inside a record's body its field list is what clang made of
broken text (an unknown type name read as the field's name, a field dropped):
such a member difference is listed in a class of its own, not counted.
"""
import bisect
import json
import os
import re
import sys
from collections import defaultdict

QUALIFIERS = {"const", "volatile", "restrict", "__restrict", "__restrict__", "__const",
              "__volatile__", "__volatile", "struct", "union", "enum", "signed", "unsigned",
              "register"}
IDENT = re.compile(r"[A-Za-z_$][A-Za-z0-9_$]*")


def member_identifier(name):
    for word in IDENT.findall(name):
        if word not in QUALIFIERS:
            return word
    return None


class ClangRecord:
    def __init__(self, node, kind, begin, end, fields):
        self.id = node.get("id")
        self.name = node.get("name")
        self.kind = kind          # struct, union, enum
        self.begin = begin
        self.end = end
        self.fields = fields      # member names in order
        self.typedef_name = None


def clang_records(path, source):
    newlines = [i for i, c in enumerate(source) if c == "\n"]

    def line_of(loc):
        if not loc or "offset" not in loc:
            return None
        return bisect.bisect_right(newlines, loc["offset"] - 1) + 1

    with open(path) as f:
        root = json.load(f)
    records = []
    owned = {}

    def walk(node):
        kind = node.get("kind")
        if kind in ("RecordDecl", "EnumDecl") and not node.get("isImplicit"):
            rng = node.get("range", {})
            begin, end = line_of(rng.get("begin")), line_of(rng.get("end"))
            inner = node.get("inner", [])
            if kind == "RecordDecl" and node.get("completeDefinition") and begin:
                fields = [n["name"] for n in inner
                          if n.get("kind") == "FieldDecl" and n.get("name") and not n.get("isImplicit")]
                records.append(ClangRecord(node, node.get("tagUsed", "struct"), begin, end, fields))
            elif kind == "EnumDecl" and begin and any(n.get("kind") == "EnumConstantDecl" for n in inner):
                fields = [n["name"] for n in inner if n.get("kind") == "EnumConstantDecl"]
                records.append(ClangRecord(node, "enum", begin, end, fields))
        if kind == "TypedefDecl":
            stack = list(node.get("inner", []))
            while stack:
                t = stack.pop()
                tag = t.get("ownedTagDecl") or t.get("decl")
                if isinstance(tag, dict) and "id" in tag:
                    owned.setdefault(tag["id"], node.get("name"))
                stack.extend(t.get("inner", []))
        for child in node.get("inner", []):
            walk(child)

    walk(root)
    for r in records:
        if not r.name:
            r.typedef_name = owned.get(r.id)
    return records


LOCATION = re.compile(r"line:(\d+):\d+|col:\d+|([^\s<>,']+):(\d+):\d+")
TEXT_NODE = re.compile(r"(\w+) (0x[0-9a-f]+)((?: (?:prev|parent) 0x[0-9a-f]+)*) <([^>]*)> ?(\S*)(.*)")


def clang_records_text(path, typedefs=None):
    """The records of clang's text AST dump ("-ast-dump", read line by line:
    a dump of a whole program with function bodies is too big for the JSON
    form). Locations are written only where they change; they are followed
    in the order of the dump."""
    records = []
    owned = {}
    state = {"line": None}
    stack = []             # (depth, record or None, typedef name or None)

    def follow(text):
        lines = []
        for m in LOCATION.finditer(text):
            if m.group(1):
                state["line"] = int(m.group(1))
            elif m.group(3) and m.group(2) not in ("line", "col"):
                state["line"] = int(m.group(3))
            lines.append(state["line"])
        return lines

    with open(path, encoding="utf-8", errors="replace") as f:
        for raw in f:
            body = raw.lstrip("|`- ")
            depth = (len(raw) - len(body)) // 2
            body = body.rstrip("\n")
            while stack and stack[-1][0] >= depth:
                stack.pop()
            m = TEXT_NODE.match(body)
            if not m:
                if body.startswith("Record 0x"):
                    rid = body.split()[1]
                    for d, _, tname in reversed(stack):
                        if tname:
                            owned.setdefault(rid, tname)
                            break
                stack.append((depth, None, None))
                continue
            kind, nid, _, rng, loc_text, rest = m.groups()
            range_lines = follow(rng) if "invalid sloc" not in rng else []
            loc_lines = follow(loc_text) if loc_text and "invalid" not in loc_text else []
            begin = range_lines[0] if range_lines else None
            end = range_lines[-1] if range_lines else None
            record, tname = None, None
            # flags stand in front of the name ('invalid struct S definition'
            # in a file clang could not compile whole)
            words = [w for w in rest.split() if w not in ("invalid", "referenced")]
            parent = stack[-1][1] if stack else None
            if kind == "RecordDecl" and words and words[-1] == "definition" and "implicit" not in words \
                    and begin:
                tag = words[0] if words[0] in ("struct", "union") else "struct"
                name = words[1] if len(words) > 2 else None
                record = ClangRecord({"id": nid, "name": name}, tag, begin, end, [])
                record.field_types = []
                record.parent = next((x[1] for x in reversed(stack) if x[1] is not None), None)
                records.append(record)
            elif kind == "EnumDecl" and begin:
                name = words[0] if words else None
                record = ClangRecord({"id": nid, "name": name}, "enum", begin, end, [])
                record.field_types = []
                record.pending_enum = True
                records.append(record)
            elif kind in ("FieldDecl", "EnumConstantDecl") and parent is not None and stack[-1][0] == depth - 1:
                quote = rest.find("'")
                flags = rest[:quote if quote >= 0 else len(rest)].split()
                # a field may be named 'used' (fields are marked "referenced")
                drop = ("referenced", "implicit", "invalid") if kind == "FieldDecl" else \
                    ("referenced", "used", "implicit", "invalid")
                names = [w for w in flags if w not in drop]
                if names and "implicit" not in flags:
                    parent.fields.append(names[-1])
                    types = re.findall(r"'([^']*)'", rest)
                    parent.field_types.append(types[-1] if types else "")
            elif kind == "TypedefDecl":
                quote = rest.find("'")
                names = [w for w in rest[:quote if quote >= 0 else len(rest)].split()
                         if w not in ("referenced", "used", "implicit")]
                tname = names[-1] if names else None
                types = re.findall(r"'([^']*)'", rest)
                if typedefs is not None and tname and types and stack and stack[-1][0] < depth \
                        and depth == 1:
                    typedefs.setdefault(tname, types[-1])
            stack.append((depth, record, tname))
    records = [r for r in records if not (getattr(r, "pending_enum", False) and not r.fields)]
    for r in records:
        if not r.name:
            r.typedef_name = owned.get(r.id)
    return records


def model_records(path):
    entries = defaultdict(list)     # definition -> [(name, kind, line)]
    members = defaultdict(list)     # definition -> [(name, type)]
    with open(path) as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if parts[0] == "R":
                entries[parts[2]].append((parts[1], parts[3], int(parts[4])))
            elif parts[0] == "M":
                members[parts[1]].append((parts[2], parts[3]))
    return entries, members


def kind_of(kind_text):
    for k, word in (("UNION", "union"), ("ENUM", "enum"), ("STRUCT", "struct"), ("CLASS", "class")):
        if k in kind_text.split("|"):
            return word
    return None


def classify_member_difference(model_names, clang_fields):
    """Names a known cause of a member difference, or None when the lists
    differ for no known cause; "equal" when they agree."""
    idents = [i for i in (member_identifier(n) for n, _ in model_names) if i]
    if idents == clang_fields:
        return "equal"
    return None


def clang_error_lines(path):
    """Line numbers of clang's "error:" diagnostics in the file itself."""
    lines = []
    if os.path.exists(path):
        with open(path, encoding="utf-8", errors="replace") as f:
            for text in f:
                m = re.match(r"[^:\s]+:(\d+):\d+: (?:fatal )?error:", text)
                if m:
                    lines.append(int(m.group(1)))
    return lines


def compare_file(workdir, name):
    """Compares one file: (printed lines, clang records, found, same members,
    differences outside the known classes, {class: [items]})."""
    out = []
    bad = 0
    known = defaultdict(list)
    source = open(f"{workdir}/{name}.c").read()
    if os.path.exists(f"{workdir}/{name}.ast"):
        crecs = clang_records_text(f"{workdir}/{name}.ast")
    else:
        crecs = clang_records(f"{workdir}/{name}.json", source)
    entries, members = model_records(f"{workdir}/{name}.records")
    errors = clang_error_lines(f"{workdir}/{name}.errors")
    by_name = {}
    for d, es in entries.items():
        for (ename, kind, line) in es:
            by_name.setdefault(ename, d)
    anonymous = [(d, kind_of(es[0][1]), es[0][2]) for d, es in entries.items()
                 if "ANONYMOUS" in es[0][1]]
    used_anon = set()
    matched = set()
    h_total = h_found = h_same = 0
    # innermost anonymous records first, so each takes its own body line
    order = sorted(crecs, key=lambda r: (r.name is not None, (r.end or 0) - (r.begin or 0)))
    for r in order:
        h_total += 1
        d = None
        if r.name:
            d = by_name.get(f"{r.kind} {r.name}")
        elif r.typedef_name and r.typedef_name in by_name:
            d = by_name[r.typedef_name]
            used_anon.add(d)
        if d is None and not r.name:
            cands = [a for a in anonymous if a[0] not in used_anon and a[1] == r.kind
                     and r.begin <= a[2] <= r.end]
            exact = [a for a in cands
                     if [member_identifier(n) for n, _ in members[a[0]] if member_identifier(n)] == r.fields]
            pick = (exact or cands)[:1]
            if pick:
                d = pick[0][0]
                used_anon.add(d)
        label = f"{name}: {r.kind} {r.name or r.typedef_name or '(anonymous)'} (line {r.begin})"
        if d is None:
            out.append(f"MISSING  {label}")
            bad += 1
            continue
        h_found += 1
        matched.add(d)
        mnames = members[d]
        cause = classify_member_difference(mnames, r.fields)
        if cause is None and any(r.begin <= line <= (r.end or r.begin) for line in errors):
            cause = "clang reported errors inside the record"
        if cause == "equal":
            h_same += 1
        elif cause:
            known[cause].append(f"{label}: model {[n for n, _ in mnames]} clang {r.fields}")
        else:
            out.append(f"MEMBERS  {label}: model {[n for n, _ in mnames]} clang {r.fields}")
            bad += 1
    extra = sorted(es[0][0] for d, es in entries.items() if d not in matched)
    for e in extra:
        out.append(f"EXTRA    {name}: the model has a body for '{e}' that clang has not")
    out.append(f"{name}: clang records {h_total}, in model {h_found}, same members {h_same}"
               f", model records without clang record {len(extra)}")
    return out, h_total, h_found, h_same, bad, dict(known)


def compare_named(args):
    return compare_file(*args)


def main():
    args = sys.argv[1:]
    jobs = 1
    if args and args[0].startswith("-j"):
        jobs = max(1, int(args.pop(0)[2:]))
    workdir, names = args[0], args[1:]
    work = [(workdir, name) for name in names]
    if jobs > 1 and len(work) > 1:
        from multiprocessing import Pool
        with Pool(jobs) as pool:
            results = pool.map(compare_named, work, chunksize=1)
    else:
        results = map(compare_named, work)
    total = found = same = bad = 0
    known = defaultdict(list)
    for out, h_total, h_found, h_same, h_bad, h_known in results:
        for line in out:
            print(line)
        total += h_total
        found += h_found
        same += h_same
        bad += h_bad
        for cause, items in h_known.items():
            known[cause].extend(items)
    for cause, items in known.items():
        print(f"known difference ({cause}): {len(items)}")
        for item in items:
            print(f"  {item}")
    print(f"TOTAL: clang records {total}, in model {found}, same members {same}")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
