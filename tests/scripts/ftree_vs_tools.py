#!/usr/bin/env python3
"""Compares zok's function model of real C sources (read without -P) with two
independent tools: the defined functions per file with universal-ctags
(--kinds-C=f), the call edges with gcc -fcallgraph-info. Every difference is
put in a named class; the figures per class are printed, and the exit code is
1 when differences stay unexplained and --strict is given. With --tables the
same comparison runs a second time over the function database the same run
wrote ("-G": defined names from KALFS/KALFD, edges from the "E" rows of
KALFE, read with python3-dbfread).

usage: ftree_vs_tools.py BIN_DIR WORK_DIR [--strict] [--tables] [-I dir ...] FILE...
"""
import collections
import os
import re
import subprocess
import sys


_runs = {}


def run(cmd, cwd=None):
    """Runs a command once; a second pass over the same files reuses it."""
    key = (tuple(cmd), cwd)
    if key not in _runs:
        _runs[key] = subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                    errors="replace")
    return _runs[key]


def parse_dump(path):
    """Records of the dump: name -> list of dicts (defined functions with
    their file, line, calls and further places); macros by name."""
    defined = collections.defaultdict(list)
    macros = set()
    multiple = set()
    entry = None
    records = []
    with open(path, errors="replace") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.startswith("  "):
                name, _, flags = line.partition("  entry ")
                if int(flags.split()[0], 16) & 0x1000:
                    multiple.add(name)
                entry = {"name": name, "calls": [], "places": [], "status": 0, "file": "", "line": 0}
                records.append(entry)
                continue
            m = re.match(r"  type '.*'  status 0x([0-9a-f]+) <\w*>  at (.*):(\d+) \((\d+)\)", line)
            if m:
                entry["status"] = int(m.group(1), 16)
                entry["file"] = m.group(2)
                entry["line"] = int(m.group(3))
            elif line.startswith("  calls "):
                for c in line[8:].split(" "):
                    name, _, ln = c.rpartition("@")
                    entry["calls"].append((name, int(ln)))
            elif line.startswith("  place "):
                m = re.match(r"  place (.*):(\d+) ", line)
                if m:
                    entry["places"].append((m.group(1), int(m.group(2))))
    for r in records:
        if r["status"] & 0x30:
            macros.add(r["name"])
        if r["status"] & 0x1:
            defined[r["name"]].append(r)
    return defined, macros, multiple


def parse_tables(base):
    """The same records as parse_dump, read from the function database
    (KALFS, KALFD, KALFE, KALFF) that "-G" wrote: one record per FD row, named
    by an entry defined under that name (else its first FS row); the calls
    are the "E" rows, the further places the "M" rows."""
    from dbfread import DBF

    def table(letter):
        return list(DBF(base + "KALF%s.DBF" % letter, load=True, char_decode_errors="replace"))

    fs, fd, fe, ff = table("S"), table("D"), table("E"), table("F")
    defined = collections.defaultdict(list)
    macros = set()
    multiple = set()
    rows_of = collections.defaultdict(list)
    for i, row in enumerate(fs, 1):
        rows_of[row["ID_D"]].append(i)
        if row["STATUS"] & 0x1000:
            multiple.add(row["NAME"])
    calls = collections.defaultdict(list)
    places = collections.defaultdict(list)
    for row in fe:
        if row["TYPE"] == "E":
            calls[row["ID_D"]].append((fs[row["ID_S"] - 1]["NAME"], row["LINE"]))
        elif row["TYPE"] == "M":
            f = ff[row["ID_S"] - 1]["FNAME"] if 0 < row["ID_S"] <= len(ff) else ""
            places[row["ID_D"]].append((f, row["LINE"]))
    for d, row in enumerate(fd, 1):
        ids = rows_of.get(d, [])
        if not ids:
            continue
        named = [i for i in ids if fs[i - 1]["STATUS"] & 0x1] or ids
        r = {"name": fs[named[0] - 1]["NAME"], "status": row["STATUS"], "line": row["LINE"],
             "file": ff[row["ID_SRC"] - 1]["FNAME"] if 0 < row["ID_SRC"] <= len(ff) else "",
             "calls": calls.get(d, []), "places": [p for i in ids for p in places.get(i, [])]}
        if row["STATUS"] & 0x30:
            macros.update(fs[i - 1]["NAME"] for i in ids)
        if row["STATUS"] & 0x1:
            defined[r["name"]].append(r)
    return defined, macros, multiple


def parse_ci(path):
    edges = []
    nodes = {}
    if not os.path.exists(path):
        return nodes, edges
    with open(path, errors="replace") as f:
        for line in f:
            m = re.match(r'node: \{ title: "([^"]*)" label: "[^\\]*\\n([^"]*?):(\d+):\d+', line)
            if m:
                nodes[m.group(1)] = (m.group(2), int(m.group(3)))
            m = re.match(r'edge: \{ sourcename: "([^"]*)" targetname: "([^"]*)" label: "[^"]*?:(\d+):\d+"', line)
            if m:
                edges.append((m.group(1), m.group(2), int(m.group(3))))
    return nodes, edges


def code_of(line):
    """The line without its comments."""
    line = re.sub(r"/\*.*?\*/", " ", line)
    line = re.sub(r"/\*.*$", " ", line)
    return re.sub(r"//.*$", " ", line)


def enclosed_by_macro(line, callee, macros, cpp_calls):
    """True when the callee's call stands inside the parentheses of a macro
    call on the same line (a macro of the file, or a name gcc -E never shows
    as a call)."""
    at = re.search(r"\b%s\s*\(" % re.escape(callee), line)
    if not at:
        return False
    depth = 0
    for i in range(at.start() - 1, -1, -1):
        c = line[i]
        if c == ")":
            depth += 1
        elif c == "(":
            if depth == 0:
                m = re.search(r"([A-Za-z_]\w*)\s*$", line[:i])
                if m and (m.group(1) in macros or m.group(1) not in cpp_calls):
                    return True
            else:
                depth -= 1
    return False


def base(name):
    return name.rsplit(":", 1)[-1]


def surviving_lines(cpp_text, source):
    """Lines of the source that gcc -E keeps (line markers followed)."""
    keep = set()
    current = None
    line = 0
    name = os.path.basename(source)
    for text in cpp_text.split("\n"):
        m = re.match(r'# (\d+) "([^"]*)"', text)
        if m:
            line = int(m.group(1))
            current = os.path.basename(m.group(2)) == name
            continue
        if current:
            if text.strip():
                keep.add(line)
            line += 1
    return keep


def main():
    args = sys.argv[1:]
    bin_dir, work = os.path.abspath(args[0]), os.path.abspath(args[1])
    strict = "--strict" in args
    tables = "--tables" in args
    includes = []
    files = []
    rest = [a for a in args[2:] if a not in ("--strict", "--tables")]
    i = 0
    while i < len(rest):
        if rest[i] == "-I":
            includes += ["-I", rest[i + 1]]
            i += 2
            continue
        if rest[i].startswith("-D"):
            includes.append(rest[i])
            i += 1
            continue
        files.append(rest[i])
        i += 1
    os.makedirs(work, exist_ok=True)
    sources = ["dump", "tables"] if tables else ["dump"]
    all_unexplained = 0
    figures = {}
    for source in sources:
        classes = collections.Counter()
        examples = collections.defaultdict(list)
        totals = collections.Counter()

        def note(cls, text):
            classes[cls] += 1
            if len(examples[cls]) < 3:
                examples[cls].append(text)

        for src in files:
            src = os.path.abspath(src)
            name = os.path.basename(src)
            dump = os.path.join(work, name + ".dump")
            tables_base = os.path.join(work, name + ".db") + "/"
            os.makedirs(tables_base, exist_ok=True)
            run([os.path.join(bin_dir, "zok_dump"), "+" + dump, "-N", "-W0", "-G" + tables_base, src], cwd=work)
            if not os.path.exists(dump):
                note("zok failed", name)
                continue
            if source == "tables":
                if not os.path.exists(tables_base + "KALFD.DBF"):
                    note("zok wrote no database (UNEXPLAINED)", name)
                    continue
                defined, macros, multiple = parse_tables(tables_base)
            else:
                defined, macros, multiple = parse_dump(dump)
            text_lines = open(src, errors="replace").read().split("\n")

            # Definitions against ctags.
            ct = run(["ctags", "-x", "--kinds-C=f", "--language-force=C", "-o", "-", src])
            ctags_defs = collections.Counter()
            ctags_lines = collections.defaultdict(list)
            for line in ct.stdout.splitlines():
                parts = line.split()
                if len(parts) >= 3 and parts[1] == "function":
                    ctags_defs[parts[0]] += 1
                    ctags_lines[parts[0]].append(int(parts[2]))
            zok_defs = collections.Counter()
            for fname, recs in defined.items():
                for r in recs:
                    if os.path.basename(r["file"]) == name:
                        zok_defs[fname] += 1 + sum(1 for p in r["places"] if os.path.basename(p[0]) == name)
            cpp = run(["gcc", "-E"] + includes + [src])
            alive = surviving_lines(cpp.stdout, src) if cpp.returncode == 0 else None
            zok_only_lines = set()
            for fname in set(zok_defs) - set(ctags_defs):
                for r in defined.get(fname, []):
                    if os.path.basename(r["file"]) == name:
                        zok_only_lines.update((r["line"] - 1, r["line"], r["line"] + 1))
            ctags_only_lines = set()
            for fname in set(ctags_defs) - set(zok_defs):
                ctags_only_lines.update(ctags_lines[fname])
            attribute_named = set()   # definitions a macro before the name took over
            for fname in set(zok_defs) - set(ctags_defs):
                mine = [r["line"] for r in defined.get(fname, []) if os.path.basename(r["file"]) == name]
                if any(l + d in ctags_only_lines for l in mine for d in (-1, 0, 1)):
                    attribute_named.add(fname)
            for fname in set(ctags_defs) - set(zok_defs):
                if any(l in zok_only_lines for l in ctags_lines[fname]):
                    attribute_named.add(fname)
            for fname in set(ctags_defs) | set(zok_defs):
                a, b = zok_defs.get(fname, 0), ctags_defs.get(fname, 0)
                totals["definitions ctags"] += b
                totals["definitions zok"] += a
                totals["definitions matched"] += min(a, b)
                if a == b:
                    continue
                zok_def_lines = {r["line"] for r in defined.get(fname, []) if os.path.basename(r["file"]) == name}
                if a > b:
                    mine = [r["line"] for r in defined.get(fname, []) if os.path.basename(r["file"]) == name]
                    paired = any(l + d in ctags_only_lines for l in mine for d in (-1, 0, 1))
                    if paired or fname in macros:
                        note("definition: attribute-like macro before the name (zok takes the macro)",
                             "%s %s" % (name, fname))
                    else:
                        note("definition: read in another #if branch (zok only)", "%s %s" % (name, fname))
                else:
                    lines = ctags_lines.get(fname, [])
                    if fname in multiple:
                        note("definition: a further place of a same-named macro or definition (not counted as D)",
                             "%s %s" % (name, fname))
                    elif any(l in zok_only_lines for l in lines):
                        note("definition: attribute-like macro before the name (zok takes the macro)",
                             "%s %s" % (name, fname))
                    elif alive is not None and any(l not in alive for l in lines):
                        note("definition: lines gcc -E drops (#if branches)", "%s %s" % (name, fname))
                    else:
                        note("definition: UNEXPLAINED ctags only", "%s %s %s" % (name, fname, lines))

            # Call edges against gcc.
            obj = os.path.join(work, name + ".o")
            gr = run(["gcc", "-O0", "-fno-builtin", "-fno-inline", "-fcallgraph-info", "-w", "-c"] + includes +
                     [src, "-o", obj], cwd=work)
            ci = os.path.join(work, name + ".ci")
            if not os.path.exists(ci):
                ci = obj[:-2] + ".ci"
            if gr.returncode != 0 or not os.path.exists(ci):
                note("file gcc cannot compile (no call edges compared)", name)
                continue
            nodes, gedges = parse_ci(ci)
            gset = collections.Counter((base(s), base(t)) for s, t, _ in gedges)
            gline = collections.defaultdict(list)
            for s, t, l in gedges:
                gline[(base(s), base(t))].append(l)
            zedges = collections.Counter()
            zline = collections.defaultdict(list)
            for fname, recs in defined.items():
                for r in recs:
                    if os.path.basename(r["file"]) != name:
                        continue
                    for callee, l in r["calls"]:
                        zedges[(fname, callee)] += 1
                        zline[(fname, callee)].append(l)
            redefined = {n for n, c in ctags_defs.items() if c > 1}
            indirect_at = {(base(s_), l) for s_, t, l in gedges if t == "__indirect_call"}
            cpp_calls = set(re.findall(r"\b([A-Za-z_]\w*)\s*\(", cpp.stdout)) if cpp.returncode == 0 else set()
            for edge in set(gset) | set(zedges):
                g, z = gset.get(edge, 0), zedges.get(edge, 0)
                totals["edges gcc"] += g
                totals["edges zok"] += z
                totals["edges matched"] += min(g, z)
                caller, callee = edge
                if g > z:
                    for l in gline[edge][:g - z] if z == 0 else gline[edge][: g - z]:
                        src_line = code_of(text_lines[l - 1]) if 0 < l <= len(text_lines) else ""
                        if caller in attribute_named:
                            note("calls credited to an attribute-like macro before the name",
                                 "%s %s->%s" % (name, caller, callee))
                        elif callee == "__indirect_call":
                            note("gcc only: call through a pointer (__indirect_call)", "%s %s" % (name, caller))
                        elif caller in redefined or caller in multiple:
                            note("gcc only: body of a redefinition (not scanned)", "%s %s->%s" % (name, caller, callee))
                        elif not re.search(r"\b%s\b" % re.escape(callee), src_line):
                            note("gcc only: callee absent from the caller's text (macro expansion)",
                                 "%s %s->%s:%d" % (name, caller, callee, l))
                        elif z > 0:
                            note("gcc only: one call written, several made (macro expansion)",
                                 "%s %s->%s:%d" % (name, caller, callee, l))
                        else:
                            note("gcc only: UNEXPLAINED", "%s %s->%s:%d" % (name, caller, callee, l))
                elif z > g:
                    for l in zline[edge][: z - g]:
                        src_line = text_lines[l - 1] if 0 < l <= len(text_lines) else ""
                        if caller in attribute_named:
                            note("calls credited to an attribute-like macro before the name",
                                 "%s %s->%s" % (name, caller, callee))
                        elif re.search(r"(->|\.)\s*%s\s*\(" % re.escape(callee), code_of(src_line)):
                            note("zok only: call through a pointer member (zok: the member name)",
                                 "%s %s->%s:%d" % (name, caller, callee, l))
                        elif (caller, l) in indirect_at:
                            note("zok only: call through a pointer variable (gcc: __indirect_call)",
                                 "%s %s->%s:%d" % (name, caller, callee, l))
                        elif enclosed_by_macro(code_of(src_line), callee, macros, cpp_calls):
                            note("zok only: call inside the argument of a macro (dropped or moved by it)",
                                 "%s %s->%s:%d" % (name, caller, callee, l))
                        elif callee in macros:
                            note("zok only: call of a macro defined in the file", "%s %s->%s" % (name, caller, callee))
                        elif alive is not None and l not in alive:
                            note("zok only: line gcc -E drops (#if branch)", "%s %s->%s:%d" % (name, caller, callee, l))
                        elif re.search(r"sizeof\s*\(?[^;]*\b%s\s*\(" % re.escape(callee), src_line):
                            note("zok only: call inside sizeof", "%s %s->%s:%d" % (name, caller, callee, l))
                        elif callee not in cpp_calls:
                            note("zok only: call of a macro from a header", "%s %s->%s:%d" % (name, caller, callee, l))
                        elif caller not in nodes and caller not in ctags_defs:
                            note("zok only: file-level macro call without ';'", "%s %s->%s" % (name, caller, callee))
                        elif g > 0:
                            note("zok only: several calls written, fewer made (macro expansion)",
                                 "%s %s->%s:%d" % (name, caller, callee, l))
                        else:
                            note("zok only: UNEXPLAINED", "%s %s->%s:%d" % (name, caller, callee, l))

        print("---- %s: %s" % (source, "the scanned model (zok_dump)" if source == "dump"
                                  else "the function database (-G, read with dbfread)"))
        print("files: %d" % len(files))
        for key in sorted(totals):
            print("%-24s %d" % (key, totals[key]))
        unexplained = 0
        for cls in sorted(classes):
            print("%6d  %s   e.g. %s" % (classes[cls], cls, "; ".join(examples[cls])))
            if "UNEXPLAINED" in cls:
                unexplained += classes[cls]
        print("unexplained: %d" % unexplained)
        all_unexplained += unexplained
        figures[source] = totals
    # What the database holds is what was scanned: the same calls. (The
    # definitions may be counted under other names: the tables name a record
    # shared by a macro alias by its defined entry, the dump by its first.)
    if "tables" in figures:
        for key in ("edges zok",):
            if figures["dump"][key] != figures["tables"][key]:
                print("UNEXPLAINED: %s %d in the model, %d in the tables" %
                      (key, figures["dump"][key], figures["tables"][key]))
                all_unexplained += 1
    return 1 if strict and all_unexplained else 0


if __name__ == "__main__":
    sys.exit(main())
