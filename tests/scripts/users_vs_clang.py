#!/usr/bin/env python3
"""Compares the users of every structure and union of the model with the
records clang shows with a member of that type (pointers, arrays, typedefs
and qualifiers stripped).

Usage: users_vs_clang.py AST RECORDS
AST is clang's text AST dump of a C program, RECORDS the model's records
(model_records). Records are named by their tag, or by their typedef name
when they have none. Prints the number of types whose users agree, and each
difference with its class; exit status 1 when a difference falls into no
known class.
"""
import os
import re
import sys
from collections import defaultdict

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from model_vs_clang import clang_records_text  # noqa: E402

QUALIFIERS = {"const", "volatile", "restrict", "__restrict", "__restrict__", "_Atomic",
              "struct", "union", "enum", "signed", "unsigned"}


def type_key(text, typedefs, names, depth=0):
    """The record a member's type names: 'const struct Pager *[4]' gives
    'Pager', a typedef is followed to its type, and a function pointer gives
    its return type (as the model takes it); None for a type without a
    name."""
    if "(" in text:
        text = text[:text.index("(")]
    text = re.sub(r"\[[^\]]*\]", "", text).replace("*", " ")
    words = [w for w in text.split() if w not in QUALIFIERS]
    if len(words) != 1:
        return None
    word = words[0]
    if word in names or depth > 20 or word not in typedefs:
        return word
    return type_key(typedefs[word], typedefs, names, depth + 1)


def clang_users(path):
    typedefs = {}
    records = clang_records_text(path, typedefs)
    key = {}
    for r in records:
        k = r.name or r.typedef_name
        if k and r.kind != "enum":
            key[r.id] = k
    # an anonymous record nested in another stands for the named one around it
    for r in records:
        outer = r
        while outer is not None and outer.id not in key:
            outer = getattr(outer, "parent", None)
        if outer is not None and r.id not in key:
            key[r.id] = key[outer.id]
    users = defaultdict(set)
    names = set(key.values())
    for r in records:
        owner = key.get(r.id)
        if not owner:
            continue
        for t in r.field_types:
            k = type_key(t, typedefs, names)
            if k in names:
                users[k].add(owner)
    return names, users


def model_users(path):
    names_of = defaultdict(list)     # definition -> entry names
    users = defaultdict(list)        # definition -> user entry names
    kinds = {}
    for line in open(path, encoding="utf-8", errors="replace"):
        parts = line.rstrip("\n").split("\t")
        if parts[0] == "R":
            names_of[parts[2]].append(parts[1])
            kinds[parts[2]] = parts[3]
        elif parts[0] == "U":
            users[parts[1]].append(parts[2])
    definition_of = {}
    for d, names in names_of.items():
        for n in names:
            definition_of[n] = d

    def key_of(d, depth=0):
        named = own_key(d)
        if named or depth > 20 or not users[d]:
            return named
        # an anonymous record stands for the record whose member it is
        enclosing = definition_of.get(users[d][0])
        return key_of(enclosing, depth + 1) if enclosing else None

    def own_key(d):
        tags = [n.split(" ", 1)[1] for n in names_of[d]
                if n.split(" ", 1)[0] in ("struct", "union") and " NONAME_" not in " " + n]
        if tags:
            return tags[0]
        plain = [n for n in names_of[d] if " " not in n and not n.startswith("NONAME_")]
        return plain[0] if plain else None

    result = {}
    for d in names_of:
        if "ENUM" in kinds[d]:
            continue
        k = own_key(d)
        if not k:
            continue
        result[k] = {key_of(definition_of[u]) if u in definition_of else u for u in users[d]}
    return result


def main():
    ast, records = sys.argv[1], sys.argv[2]
    label = os.path.splitext(os.path.basename(records))[0]
    names, cusers = clang_users(ast)
    musers = model_users(records)
    agree = 0
    classes = defaultdict(list)
    unexplained = 0
    for k in sorted(names):
        c = cusers.get(k, set())
        m = musers.get(k)
        if m is None:
            if c:
                print(f"UNEXPLAINED {k}: not in the model")
                unexplained += 1
            continue
        if not c and not m:
            continue
        if c == m:
            agree += 1
            continue
        extra, missing = m - c, c - m
        text = f"{k}: model only {sorted(map(str, extra))}, clang only {sorted(missing)}"
        if extra == {None} and len(missing) <= 1:
            classes["a user that is an anonymous member record without declarator, which the model "
                    "keeps apart from the record around it"].append(text)
        else:
            print(f"UNEXPLAINED {text}")
            unexplained += 1
    print(f"{label} users: types with users {agree + sum(len(v) for v in classes.values()) + unexplained}"
          f", agree {agree}")
    for cause, items in classes.items():
        print(f"  differ ({cause}): {len(items)}")
        for item in items[:3]:
            print(f"      {item}")
    return 1 if unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
