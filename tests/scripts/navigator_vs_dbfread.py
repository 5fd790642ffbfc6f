#!/usr/bin/env python3
"""An independent reading of an analysis database: the five tables read with
dbfread, each query answered by the navigators' rules, and the answers of
zebn/zokn and of libzebn32.so/libzokn32.so compared with them.

usage: navigator_vs_dbfread.py BIN-FOLDER DATABASE-FOLDER structure|function [NAMES]
Checks "-F", "-a *", "-B *", the name search of every name (at most NAMES,
default 400), "-D" for every file, "-R" for every name (structure build),
and the library's file, name, defined-name and location requests.
"""
import ctypes
import os
import subprocess
import sys

from dbfread import DBF, FieldParser

PSEUDO = "user defined name"
PLACEHOLDER = "<possible error?>"


def normalize(text):
    if text.startswith("\\\\"):
        return text
    out = []
    for c in text:
        c = "/" if c == "\\" else c
        if c == "/" and len(out) >= 2 and out[-1] == "/":
            continue
        out.append(c)
    return "".join(out)


class Parser(FieldParser):
    """Numbers as the navigators read them: blanks and zero bytes around the
    digits are ignored; a field without digits is 0."""

    def parseN(self, field, data):
        text = data.replace(b"\0", b" ").strip()
        try:
            return int(text) if text else 0
        except ValueError:
            return 0


class Database:
    def __init__(self, folder, kind):
        self.function = kind == "function"
        letter = "F" if self.function else "S"

        def table(t):
            return list(DBF(os.path.join(folder, "KAL%s%s.DBF" % (letter, t)), raw=False, parserclass=Parser,
                            encoding="latin-1", char_decode_errors="replace", load=True).records)
        self.names = table("N")
        self.symbols = table("S")
        self.definitions = table("D")
        self.elements = table("E")
        self.files = table("F")
        self.listed = 0x17 if self.function else 0x2FE
        self.contents_mask = 0x1 if self.function else 0x2FE
        self.defined = 0x1 if self.function else 0x2FE

    @staticmethod
    def text(record, field):
        value = record.get(field)
        return "" if value is None else str(value).rstrip(" ")

    @staticmethod
    def number(record, field):
        value = record.get(field)
        return int(value) if value not in (None, "") else 0

    def file(self, number):
        """(path, name, pseudo) of xF record number, or None."""
        if number < 1 or number > len(self.files):
            return None
        r = self.files[number - 1]
        path = self.text(r, "PATH")
        if path == PSEUDO:
            return path, self.text(r, "FNAME"), True
        drive = self.text(r, "DRIVE")
        return (drive + ":" + path if drive else path), self.text(r, "FNAME"), False

    def location(self, s):
        """(text, line, return type) of symbol record s, "skip" or None (failed)."""
        sym = self.symbols[s - 1]
        d = self.number(sym, "ID_D")
        if d < 1 or d > len(self.definitions):
            return None
        de = self.definitions[d - 1]
        line = self.number(de, "LINE")
        rtype = ""
        if self.function:
            n = self.number(de, "ID_N")
            if n < 1 or n > len(self.names):
                return None
            rtype = self.text(self.names[n - 1], "NAME")
        place = self.file(self.number(de, "ID_SRC"))
        if place is None:
            return None
        if not place[1]:
            return "skip"
        if not self.function:
            own = self.file(self.number(sym, "ID_SRC"))
            if own is None:
                return None
            own_line = self.number(sym, "LINE")
            if own[0] + own[1] != place[0] + place[1] or own_line != line:
                place, line = own, own_line
        return normalize(place[0] + place[1]), line, rtype

    # ---- console answers ----
    def list_files(self):
        out = []
        for i in range(1, len(self.files) + 1):
            path, name, pseudo = self.file(i)
            if not pseudo:
                out.append(normalize(path) + name + "\n")
        return "".join(out), 101 if out else 100

    def all_names(self, ids):
        out = []
        for sym in self.symbols:
            name = self.text(sym, "NAME")
            if name == PLACEHOLDER or not self.number(sym, "STATUS") & self.listed:
                continue
            out.append("%s\t%d\n" % (name, self.number(sym, "ID_D")) if ids else name + "\n")
        return "".join(out), 101 if self.symbols else 100

    def name_search(self, pattern):
        matches = [i for i, s in enumerate(self.symbols, 1) if self.text(s, "NAME") == pattern]
        if not matches:
            return "'%s' not found\n" % pattern, 100
        out = []
        for s in matches:
            name = self.text(self.symbols[s - 1], "NAME")
            if name == PLACEHOLDER:
                continue
            loc = self.location(s)
            if loc is None:
                break
            if loc == "skip":
                continue
            if self.function:
                out.append("%s %s(): %s(%d)\n" % (loc[2], name, loc[0], loc[1]))
            else:
                out.append("%s: %s(%d)\n" % (name, loc[0], loc[1]))
            break
        return "".join(out), 101

    def contents(self, item):
        found = 0
        for i in range(1, len(self.files) + 1):
            path, name, _ = self.file(i)
            if normalize(path) + name == item:
                found = i
                break
        if not found:
            return "", 100
        by_definition = {}
        order = []
        for d, de in enumerate(self.definitions, 1):
            if self.number(de, "ID_SRC") == found:
                by_definition[d] = []
                order.append(d)
        for sym in self.symbols:
            d = self.number(sym, "ID_D")
            if d not in by_definition:
                continue
            name = self.text(sym, "NAME")
            if name == PLACEHOLDER or not self.number(sym, "STATUS") & self.contents_mask:
                continue
            line = self.number(self.definitions[d - 1], "LINE")
            if not self.function:
                if self.number(sym, "ID_SRC") != found:
                    continue
                line = self.number(sym, "LINE")
            by_definition[d].append("%s\t%d\n" % (name, line))
        out = [line for d in order for line in by_definition[d]]
        return "".join(out), 101 if out else 100

    def cross_reference(self, item):
        first = next((s for s in self.symbols if self.text(s, "NAME") == item), None)
        if first is None:
            return "", 100
        d = self.number(first, "ID_D")
        out = []
        for s, sym in enumerate(self.symbols, 1):
            if self.number(sym, "ID_D") != d:
                continue
            for e in self.elements:
                if self.number(e, "ID_S") != s or self.text(e, "TYPE") != "E":
                    continue
                user = self.number(e, "ID_D")
                if user < 1 or user > len(self.definitions):
                    return "".join(out), 101 if out else 100
                place = self.file(self.number(self.definitions[user - 1], "ID_SRC"))
                if place is None:
                    return "".join(out), 101 if out else 100
                if place[2]:
                    continue
                out.append("%s%s\t%d\n" % (normalize(place[0]), place[1], self.number(e, "LINE")))
        return "".join(out), 101 if out else 100

    # ---- library answers ----
    def library_names(self, defined):
        out = []
        for s, sym in enumerate(self.symbols, 1):
            name = self.text(sym, "NAME")
            if name == PLACEHOLDER:
                continue
            loc = self.location(s)
            if loc is None:
                break
            if loc == "skip":
                continue
            if defined and not self.number(sym, "STATUS") & self.defined:
                continue
            out.append(name)
        return out

    def library_location(self, item):
        for s, sym in enumerate(self.symbols, 1):
            if self.text(sym, "NAME") != item:
                continue
            loc = self.location(s)
            if loc is None:
                return None
            if loc == "skip":
                continue
            return "%s %d" % (loc[0], loc[1])
        return None


def run(program, words, folder):
    env = {k: v for k, v in os.environ.items() if k not in ("ZEBNBASE", "ZOKNBASE", "KALNBASE")}
    p = subprocess.run([program] + words, cwd=folder, env=env, capture_output=True)
    return p.stdout.decode("latin-1"), p.returncode


def main():
    bin_folder, folder, kind = sys.argv[1:4]
    limit = int(sys.argv[4]) if len(sys.argv) > 4 else 400
    db = Database(folder, kind)
    program = os.path.join(bin_folder, "zokn" if db.function else "zebn")
    prefix = "zokn" if db.function else "zebn"
    failures = 0
    checks = 0

    def expect(what, got, want):
        nonlocal failures, checks
        checks += 1
        if got != want:
            failures += 1
            if failures <= 10:
                print("FAIL %s:\n  navigator: %r\n  tables:    %r" % (what, got, want))

    expect("-F", run(program, ["-F"], folder), db.list_files())
    out, rc = run(program, ["-a", "*"], folder)
    expect("-a *", out, db.all_names(False)[0])
    out, rc = run(program, ["-B", "*"], folder)
    expect("-B *", out, db.all_names(True)[0])
    names = []
    for sym in db.symbols:
        n = db.text(sym, "NAME")
        if n and n not in names and "*" not in n and n.strip() == n and "  " not in n and "\t" not in n:
            names.append(n)
    for n in names[:limit]:
        expect("name " + n, run(program, [n], folder), db.name_search(n))
        if not db.function:
            expect("-R" + n, run(program, ["-R" + n], folder), db.cross_reference(n))
    files = [normalize(p) + f for p, f, pseudo in (db.file(i) for i in range(1, len(db.files) + 1)) if not pseudo]
    for f in files:
        expect("-D" + f, run(program, ["-D" + f], folder), db.contents(f))

    lib = ctypes.CDLL(os.path.join(bin_folder, "lib%s32.so" % prefix))
    table = os.path.join(folder, "KAL%sS.DBF" % ("F" if db.function else "S")).encode()
    buf = ctypes.create_string_buffer(1024)

    def listing(first, next_):
        got = []
        r = getattr(lib, prefix + first)(table, buf)
        while r == 101:
            got.append(buf.value.decode("latin-1"))
            r = getattr(lib, prefix + next_)(table, buf)
        return got
    expect("library files", listing("GetFirstFile", "GetNextFile"), files)
    expect("library names", listing("GetFirstName", "GetNextName"), db.library_names(False))
    expect("library defined names", listing("GetFirstDefName", "GetNextDefName"), db.library_names(True))
    for n in names[:limit]:
        r = getattr(lib, prefix + "GetLocation")(table, n.encode("latin-1"), buf)
        got = buf.value.decode("latin-1") if r == 101 else None
        expect("library location of " + n, got, db.library_location(n))
    print("%s database %s: %d checks, %d differences (%d names, %d files)" %
          (kind, folder, checks, failures, len(names[:limit]), len(files)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
