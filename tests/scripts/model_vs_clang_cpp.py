#!/usr/bin/env python3
"""Compares the classes, structures, unions and enumerations of the model of a
C++ library's headers (read with "-C++" and "-I", without preprocessing) with
the ones clang's AST holds for the same translation unit.

Usage: model_vs_clang_cpp.py JSON RECORDS ROOT
JSON is clang's AST dump of the library's declarations ("-ast-dump=json" with
"-ast-dump-filter", so the file holds one JSON object per top-level
declaration); RECORDS the model's records (model_records); ROOT the directory
of the library's headers: only records written in files below it count.

For every clang record with a body: its data members in order and its bases
with their written access words and "virtual". Prints agree / differ /
missing / extra counts, then every difference with the class of its cause.
Exit status 1 when a difference falls into no known class.
"""
import bisect
import json
import os
import re
import sys
from collections import defaultdict

IDENT = re.compile(r"[A-Za-z_$\x80-\U0010ffff][A-Za-z0-9_$\x80-\U0010ffff]*")
QUALIFIERS = {"const", "volatile", "mutable", "static", "struct", "union", "enum", "class",
              "signed", "unsigned", "inline", "constexpr", "thread_local", "typename",
              "register"}
FUNCTION_KINDS = {"FunctionDecl", "CXXMethodDecl", "CXXConstructorDecl", "CXXDestructorDecl",
                  "CXXConversionDecl", "FunctionTemplateDecl", "LambdaExpr", "CompoundStmt"}


def member_identifier(name):
    """The declarator's name of a member text such as '*const data_' or
    'buf[8]'."""
    name = re.sub(r"\[.*\]", "", name)
    name = name.split(":")[0] if "::" not in name else name
    words = [w for w in IDENT.findall(name) if w not in QUALIFIERS]
    return words[-1] if words else None


def strip_template_args(text):
    out, depth = [], 0
    for c in text:
        if c == "<":
            depth += 1
        elif c == ">":
            depth = max(0, depth - 1)
        elif depth == 0:
            out.append(c)
    return "".join(out)


def base_key(text):
    """The last name of a base class text: 'class internal::Base<T, 2>' gives
    'Base'."""
    text = strip_template_args(text)
    words = [w for w in IDENT.findall(text.split("::")[-1]) if w not in QUALIFIERS]
    return words[-1] if words else text.strip()


class Sources:
    """Line numbers from byte offsets, per file."""

    def __init__(self):
        self.newlines = {}

    def line(self, path, offset):
        if path not in self.newlines:
            try:
                data = open(path, "rb").read()
            except OSError:
                data = b""
            self.newlines[path] = [i for i, c in enumerate(data) if c == 10]
        return bisect.bisect_right(self.newlines[path], offset - 1) + 1


class ClangRecord:
    def __init__(self, kind, name, path, line, end_line, fields, bases, specialisation, in_function):
        self.kind = kind
        self.name = name
        self.path = path
        self.line = line
        self.end_line = end_line
        self.fields = fields
        self.bases = bases
        self.specialisation = specialisation
        self.in_function = in_function


def clang_objects(path):
    text = open(path, encoding="utf-8", errors="replace").read()
    decoder = json.JSONDecoder()
    pos = 0
    while True:
        while pos < len(text) and text[pos] in " \r\n\t":
            pos += 1
        if pos >= len(text):
            return
        if text[pos] != "{":
            # "Dumping name:" lines of older clang versions
            pos = text.find("\n", pos) + 1 or len(text)
            continue
        obj, pos = decoder.raw_decode(text, pos)
        yield obj


def clang_records(path, root, sources):
    records = []
    state = {"file": None}

    def location(loc):
        """Follows the file of the dump's incremental locations; the file and
        line of the location, or None."""
        if not isinstance(loc, dict):
            return None
        result = None
        for key in ("spellingLoc", "expansionLoc"):
            if key in loc:
                r = location(loc[key])
                if key == "expansionLoc":
                    result = r
        if "offset" in loc:
            if "file" in loc:
                state["file"] = loc["file"]
            if state["file"]:
                result = (state["file"], sources.line(state["file"], loc["offset"]))
        return result

    def walk(node, in_function, in_template):
        kind = node.get("kind")
        loc = location(node.get("loc"))
        rng = node.get("range", {})
        location(rng.get("begin"))
        end = location(rng.get("end"))
        inner = node.get("inner", [])
        record_kinds = ("CXXRecordDecl", "ClassTemplateSpecializationDecl",
                        "ClassTemplatePartialSpecializationDecl")
        wanted = (loc and os.path.realpath(loc[0]).startswith(root) and not node.get("isImplicit"))
        if kind in record_kinds and node.get("completeDefinition") and wanted:
            fields = [n.get("name") for n in inner
                      if (n.get("kind") == "FieldDecl" or n.get("kind") == "VarDecl")
                      and not n.get("isImplicit")]
            bases = []
            for b in node.get("bases", []):
                written = b.get("writtenAccess", "none")
                bases.append((written if written != "none" else "", bool(b.get("isVirtual")),
                              base_key(b.get("type", {}).get("qualType", ""))))
            records.append(ClangRecord(node.get("tagUsed", "struct"), node.get("name"), loc[0], loc[1],
                                       end[1] if end else loc[1], fields, bases,
                                       kind != "CXXRecordDecl", in_function))
        elif kind == "EnumDecl" and wanted and any(n.get("kind") == "EnumConstantDecl" for n in inner):
            fields = [n["name"] for n in inner if n.get("kind") == "EnumConstantDecl"]
            records.append(ClangRecord("enum", node.get("name"), loc[0], loc[1],
                                       end[1] if end else loc[1], fields, [], False, in_function))
        for child in inner:
            walk(child, in_function or kind in FUNCTION_KINDS, in_template)

    for obj in clang_objects(path):
        walk(obj, False, False)
    return records


class ModelRecord:
    def __init__(self, number):
        self.number = number
        self.names = []
        self.kind = ""
        self.line = 0
        self.file = ""
        self.members = []
        self.bases = []
        self.matched = False

    def data_members(self):
        out = []
        for name, type_text in self.members:
            if type_text.startswith("[C++") or type_text == "[enum]" and "ENUM" not in self.kind:
                continue
            if "(" in name or "operator" in name:
                continue
            ident = member_identifier(name)
            if ident:
                out.append(ident)
        return out

    def enum_constants(self):
        return [n for n, t in self.members if t == "[enum]"]

    def base_list(self):
        out = []
        for access, base in self.bases:
            words = access.split()
            virtual = "virtual" in words
            written = [w for w in words if w in ("public", "protected", "private")]
            out.append((written[0] if written else "", virtual, base_key(base)))
        return out


def model_records(path):
    records = {}
    for line in open(path, encoding="utf-8", errors="replace"):
        parts = line.rstrip("\n").split("\t")
        if parts[0] == "R":
            r = records.setdefault(parts[2], ModelRecord(parts[2]))
            r.names.append(parts[1])
            r.kind, r.line = parts[3], int(parts[4])
            r.file = parts[5] if len(parts) > 5 else ""
        elif parts[0] == "M":
            records[parts[1]].members.append((parts[2], parts[3] if len(parts) > 3 else ""))
        elif parts[0] == "B":
            records[parts[1]].bases.append((parts[2], parts[3] if len(parts) > 3 else ""))
    return records


def last_word(name):
    words = IDENT.findall(strip_template_args(name))
    return words[-1] if words else ""


def main():
    json_path, records_path, root = sys.argv[1], sys.argv[2], os.path.realpath(sys.argv[3])
    label = os.path.splitext(os.path.basename(records_path))[0]
    sources = Sources()
    crecs = clang_records(json_path, root, sources)
    model = model_records(records_path)
    by_place = defaultdict(list)
    by_last = defaultdict(list)
    for r in model.values():
        by_place[(os.path.basename(r.file), r.line)].append(r)
        for n in r.names:
            by_last[last_word(n)].append(r)
    # clang's records per name: more than one with the same name means scopes
    # or specialisations the model does not tell apart.
    same_name = defaultdict(list)
    for c in crecs:
        if c.name:
            same_name[(c.kind == "enum", c.name)].append(c)

    counts = defaultdict(int)
    classes = defaultdict(list)
    unexplained = 0

    def note(outcome, cause, text):
        nonlocal unexplained
        counts[outcome] += 1
        if outcome == "agree":
            return
        if cause is None:
            unexplained += 1
            print(f"UNEXPLAINED {outcome}: {text}")
        else:
            classes[(outcome, cause)].append(text)

    def kind_fits(c, r):
        return ("ENUM" in r.kind) == (c.kind == "enum")

    for c in sorted(crecs, key=lambda x: (x.path, x.line)):
        where = f"{os.path.basename(c.path)}:{c.line}"
        text = f"{c.kind} {c.name or '(anonymous)'} at {where}"
        if c.in_function:
            note("missing", "local type in a function body (bodies are passed over)", text)
            continue
        base = os.path.basename(c.path)
        found = None
        for line in range(c.line, c.line - 3, -1):
            for r in by_place.get((base, line), []):
                if r.matched or not kind_fits(c, r):
                    continue
                if not c.name or any(last_word(n) == c.name for n in r.names):
                    found = r
                    break
            if found:
                break
        if found is None and c.name:
            cands = [r for r in by_last.get(c.name, []) if kind_fits(c, r)]
            if cands:
                r = cands[0]
                if c.specialisation:
                    note("missing", "specialisations merged into one entry", text)
                elif len(same_name[(c.kind == "enum", c.name)]) > 1:
                    note("missing", "no namespaces or scopes: same name in several scopes is one entry", text)
                else:
                    note("missing", f"entry has the body of another place ({r.file}:{r.line})", text)
                continue
        if found is None:
            if not c.name:
                note("missing", "anonymous record (matched only by place)", text)
            else:
                note("missing", None, text)
            continue
        found.matched = True
        if c.kind == "enum":
            got = found.enum_constants()
        else:
            got = found.data_members()
        member_ok = got == c.fields
        base_ok = found.base_list() == c.bases if c.kind != "enum" else True
        if member_ok and base_ok:
            note("agree", None, text)
            continue
        detail = f"{text}: model {got} {found.base_list()} clang {c.fields} {c.bases}"
        note("differ", classify_difference(c, found, got, member_ok, base_ok), detail)

    for r in model.values():
        if r.matched or not r.file:
            continue
        if not any(os.path.basename(c.path) == r.file for c in crecs):
            continue
        text = f"{' / '.join(r.names)} at {r.file}:{r.line}"
        note("extra", classify_extra(r, crecs), text)

    print(f"{label}: agree {counts['agree']}, differ {counts['differ']}, missing {counts['missing']}"
          f", extra {counts['extra']}")
    for (outcome, cause), items in sorted(classes.items()):
        print(f"  {outcome} ({cause}): {len(items)}")
        for item in items[:int(os.environ.get('MODEL_VS_CLANG_SHOW', '3'))]:
            print(f"      {item}")
    return 1 if unexplained else 0


def classify_difference(c, r, got, member_ok, base_ok):
    names = " ".join(n for n, _ in r.members)
    if not member_ok:
        if any(re.fullmatch(r"[A-Z][A-Z0-9_]*_?", w) for w in IDENT.findall(names)) and \
                set(c.fields) - set(got):
            return "macros in bodies taken literally"
        if set(got) > set(c.fields) or len(got) > len(c.fields):
            return "every #if branch read"
        return None
    return None


def classify_extra(r, crecs):
    return None


if __name__ == "__main__":
    sys.exit(main())
