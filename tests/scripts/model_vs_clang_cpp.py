#!/usr/bin/env python3
"""Compares the classes, structures, unions and enumerations of the model of a
C++ library's headers (read with "-C++" and "-I", without preprocessing) with
the ones clang's AST holds for the same translation unit.

Usage: model_vs_clang_cpp.py JSON RECORDS ROOT PREPROCESSED NAMESPACE
JSON is clang's AST dump of the library's declarations ("-ast-dump=json" with
"-ast-dump-filter", so the file holds one JSON object per top-level
declaration); RECORDS the model's records (model_records); ROOT the directory
of the library's headers: only records written in files below it count;
PREPROCESSED the preprocessor's output with line markers, which tells the
lines of the branches that are compiled; NAMESPACE the library's namespace
that the dump was filtered by.

For every clang record with a body: its data members in order and its bases
with their written access words and "virtual". Prints agree / differ /
missing / extra counts, then every difference with the class of its cause.
Exit status 1 when a difference falls into no known class.
"""
import bisect
import functools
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
    """The declarator's name of a member text such as '*const data_',
    'buf[8]' or '(Owner::*clone_)()'."""
    name = name.lstrip("*& ")
    if name.startswith("("):
        inner = name[1:name.find(")")] if ")" in name else name[1:]
        words = [w for w in IDENT.findall(inner) if w not in QUALIFIERS]
        return words[-1] if words else None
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


real_path = functools.lru_cache(maxsize=None)(os.path.realpath)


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
        self.outer = None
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
                result = (real_path(state["file"]), sources.line(state["file"], loc["offset"]))
        return result

    def walk(node, in_function, outer):
        kind = node.get("kind")
        loc = location(node.get("loc"))
        rng = node.get("range", {})
        location(rng.get("begin"))
        end = location(rng.get("end"))
        inner = node.get("inner", [])
        record_kinds = ("CXXRecordDecl", "ClassTemplateSpecializationDecl",
                        "ClassTemplatePartialSpecializationDecl")
        wanted = (loc and loc[0].startswith(root + os.sep) and not node.get("isImplicit"))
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
            records[-1].outer = outer
            outer = records[-1]
        elif kind == "EnumDecl" and wanted and any(n.get("kind") == "EnumConstantDecl" for n in inner):
            fields = [n["name"] for n in inner if n.get("kind") == "EnumConstantDecl"]
            records.append(ClangRecord("enum", node.get("name"), loc[0], loc[1],
                                       end[1] if end else loc[1], fields, [], False, in_function))
            records[-1].outer = outer
        for child in inner:
            walk(child, in_function or kind in FUNCTION_KINDS, outer)

    for obj in clang_objects(path):
        walk(obj, False, None)
    # A declaration can be dumped twice (a template and its specialisation
    # both match the filter).
    unique, seen = [], set()
    for r in records:
        key = (r.kind, r.name, r.path, r.line)
        if key not in seen:
            seen.add(key)
            unique.append(r)
    return unique


def compiled_lines(path):
    """The (file, line) pairs that the preprocessor's output (with line
    markers) holds: the lines of every branch that is compiled."""
    lines = set()
    current, number = None, 0
    marker = re.compile(r'^# (\d+) "(.*)"')
    for text in open(path, encoding="utf-8", errors="replace"):
        m = marker.match(text)
        if m:
            number, current = int(m.group(1)), os.path.realpath(m.group(2))
            continue
        if current is not None:
            if text.strip():
                lines.add((current, number))
            number += 1
    return lines


class ModelRecord:
    def __init__(self, number):
        self.number = number
        self.names = []
        self.kind = ""
        self.line = 0
        self.file = ""
        self.path = ""
        self.members = []     # (name, type, line)
        self.bases = []
        self.matched = False

    def data_members(self, with_lines=False):
        out = []
        for name, type_text, line in self.members:
            if type_text.startswith("[C++") or (type_text == "[enum]") != ("ENUM" in self.kind):
                continue
            # friend declarations are no data members
            if type_text.startswith("friend"):
                continue
            plain = re.sub(r"\[.*\]", "", name)
            if ("(" in plain and not plain.lstrip("*& ").startswith("(")) or "operator" in name:
                continue
            ident = member_identifier(name) if type_text != "[enum]" else name
            if ident:
                out.append((ident, line, name, type_text) if with_lines else ident)
        return out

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
            records[parts[1]].members.append(
                (parts[2], parts[3], int(parts[4]) if len(parts) > 4 and parts[4] else 0))
        elif parts[0] == "B":
            records[parts[1]].bases.append((parts[2], parts[3] if len(parts) > 3 else ""))
    return records


def last_word(name):
    words = IDENT.findall(strip_template_args(name))
    return words[-1] if words else ""


MACRO = re.compile(r"\b[A-Z][A-Z0-9]*_[A-Z0-9_]*\b")


def main():
    json_path, records_path, root, preprocessed, namespace = sys.argv[1:6]
    root = os.path.realpath(root)
    label = os.path.splitext(os.path.basename(records_path))[0]
    sources = Sources()
    crecs = clang_records(json_path, root, sources)
    compiled = compiled_lines(preprocessed)
    model = model_records(records_path)
    paths = {}
    for directory, _, files in os.walk(root):
        for f in files:
            paths.setdefault(f, os.path.realpath(os.path.join(directory, f)))
    by_place = defaultdict(list)
    by_last = defaultdict(list)
    for r in model.values():
        r.path = paths.get(r.file, "")
        by_place[r.path].append(r)
        for n in r.names:
            by_last[last_word(n)].append(r)
    clang_names = defaultdict(list)
    for c in crecs:
        if c.name:
            clang_names[c.name].append(c)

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

    def is_compiled(path, line):
        return (path, line) in compiled

    fields_total = fields_found = exact = 0
    for c in sorted(crecs, key=lambda x: (x.path, x.line)):
        fields_total += len(c.fields)
        text = f"{c.kind} {c.name or '(anonymous)'} at {os.path.basename(c.path)}:{c.line}"
        found = None
        for r in by_place.get(c.path, []):
            if (not r.matched and kind_fits(c, r) and c.line - 2 <= r.line <= max(c.end_line, c.line)
                    and (not c.name or any(last_word(n) == c.name for n in r.names))):
                found = r
                break
        if found is None:
            cands = [r for r in by_last.get(c.name, []) if kind_fits(c, r)] if c.name else []
            outer = c.outer
            while outer and not (outer.specialisation or len(clang_names[outer.name]) > 1):
                outer = outer.outer
            if c.in_function:
                note("missing", "local type in a member function's body (bodies are passed over)", text)
            elif outer:
                note("missing", "nested in a specialisation or a same-named type: its body is a further definition of the entry", text)
            elif not c.name:
                note("missing", "anonymous record in a class (read as a member's type only)", text)
            elif not cands:
                note("missing", None, text)
            elif c.specialisation:
                note("missing", "specialisations merged into the template's entry", text)
            elif len(clang_names[c.name]) > 1:
                note("missing", "no namespaces or scopes: one entry for a name in several scopes", text)
            elif not any(is_compiled(r.path, r.line) for r in cands):
                note("missing", "every #if branch read: the entry holds the body of a branch the compiler skips", text)
            else:
                note("missing", None, text + f" (model: {[(r.file, r.line) for r in cands]})")
            continue
        found.matched = True
        got = found.data_members()
        member_ok = got == c.fields
        left = list(got)
        for f in c.fields:
            if f in left:
                left.remove(f)
                fields_found += 1
        exact += member_ok
        base_ok = c.kind == "enum" or found.base_list() == c.bases
        if member_ok and base_ok:
            note("agree", None, text)
            continue
        detail = f"{text}: model {got} {found.base_list()} clang {c.fields} {c.bases}"
        note("differ", classify_difference(c, found, got, member_ok, base_ok, is_compiled), detail)

    for r in model.values():
        if r.matched or not r.path:
            continue
        text = f"{' / '.join(r.names)} at {r.file}:{r.line}"
        if not is_compiled(r.path, r.line):
            note("extra", "every #if branch read: a body the compiler skips", text)
        elif enclosing_namespace(r.path, r.line) not in (namespace, None):
            note("extra", "outside the library's namespace, which the compared dump holds", text)
        elif any(clang_names.get(last_word(n)) for n in r.names):
            note("extra", "specialisations and scopes merged: the entry's place is another record's", text)
        elif any(MACRO.search(n) for n in r.names):
            note("extra", "macros in heads taken literally", text)
        else:
            note("extra", None, text)

    print(f"{label}: agree {counts['agree']}, differ {counts['differ']}, missing {counts['missing']}"
          f", extra {counts['extra']}")
    print(f"{label}: data members found {fields_found} of {fields_total}, records with their members"
          f" exact in order {exact} of {len(crecs)}")
    show = int(os.environ.get("MODEL_VS_CLANG_SHOW", "2"))
    for (outcome, cause), items in sorted(classes.items()):
        print(f"  {outcome} ({cause}): {len(items)}")
        for item in items[:show]:
            print(f"      {item}")
    return 1 if unexplained else 0


def enclosing_namespace(path, line):
    """The name of the last namespace opened above the line (a plain reading
    of the source), or None."""
    name = None
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            for number, text in enumerate(f, 1):
                if number >= line:
                    break
                m = re.match(r"\s*namespace\s+([A-Za-z_][A-Za-z0-9_:]*)\s*\{", text)
                if m:
                    name = m.group(1).split("::")[0]
    except OSError:
        pass
    return name


def classify_difference(c, r, got, member_ok, base_ok, is_compiled):
    cause = classify_member_or_base(c, r, member_ok, is_compiled)
    if cause:
        return cause
    if c.specialisation or "MULTIPLE" in r.kind:
        return "specialisations merged into the template's entry"
    return None


def classify_member_or_base(c, r, member_ok, is_compiled):
    if not member_ok:
        detailed = r.data_members(with_lines=True)
        if any(not is_compiled(r.path, line) for _, line, _, _ in detailed if line):
            return "every #if branch read: members of a branch the compiler skips"
        if any(re.search(r">\s*::", n) for n, _, _ in r.members):
            return "a comma inside an initialiser's template arguments read as a further declarator"
        texts = [f"{n} {t}" for n, t, _ in r.members]
        if any(MACRO.search(t) for t in texts):
            return "macros in bodies taken literally"
        return None
    if any(MACRO.search(b) for _, b in r.bases):
        return "macros in heads taken literally"
    try:
        with open(r.path, encoding="utf-8", errors="replace") as f:
            first = min(c.line, r.line)
            head = f.readlines()[first - 1:r.line + 6]
    except OSError:
        head = []
    for offset, text in enumerate(head):
        if re.search(r"\b(public|protected|private)\b", text) and not is_compiled(r.path, first + offset):
            return "every #if branch read: a base of a branch the compiler skips"
    return None


if __name__ == "__main__":
    sys.exit(main())
