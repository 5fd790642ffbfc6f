#!/usr/bin/python3
"""Independent check of a function database written by "zok -G".

usage: check_ftree_database.py BASE [ZOK.LST]

Reads the six tables BASEFN.DBF ... BASEFI.DBF with dbfread and checks the
field lists, header and record sizes, and every link between the tables.
With a list, the call graph counts of its summary must agree with the
tables. Exit 0 when all is well, 1 with a message per fault.
"""
import os
import re
import struct
import sys

from dbfread import DBF

FIELDS = {
    "FN": [("NAME", "C", 255)],
    "FS": [("NAME", "C", 255), ("ID_D", "N", 5), ("STATUS", "N", 10), ("MCNT", "N", 5)],
    "FD": [("ID_N", "N", 5), ("ID_SRC", "N", 5), ("LINE", "N", 5), ("OFFSET", "N", 7),
           ("F_BYTES", "N", 7), ("F_CBYTES", "N", 7), ("F_LINES", "N", 5), ("F_BRACES", "N", 5),
           ("F_CTRLS", "N", 5), ("STATUS", "N", 10), ("OVERLOAD", "N", 5)],
    "FE": [("TYPE", "C", 1), ("ID_D", "N", 5), ("ID_N", "N", 5), ("ID_S", "N", 5), ("LINE", "N", 5)],
    "FF": [("FNAME", "C", 255), ("PATH", "C", 255), ("DRIVE", "C", 1), ("FTIME", "N", 11),
           ("SIZE", "N", 7), ("CBYTES", "N", 7), ("LINES", "N", 5), ("LOC", "N", 5),
           ("PP_LINES", "N", 5), ("PP_COND", "N", 5), ("CNT", "N", 5), ("MCNT", "N", 5),
           ("FLAG", "N", 5)],
    "FI": [("ID_SRC", "N", 5), ("ID_INCSRC", "N", 5), ("PREV", "N", 5)],
}
FUNC_DEFINED, FUNC_CALLED = 0x1, 0x2

faults = []


def fault(text):
    faults.append(text)


def load(base, suffix):
    path = base + suffix + ".DBF"
    if not os.path.exists(path):
        fault("missing table " + path)
        return []
    table = DBF(path, load=True, char_decode_errors="replace")
    expected = FIELDS[suffix]
    got = [(f.name, f.type, f.length) for f in table.fields]
    for (name, ftype, length), (gname, gtype, glength) in zip(expected, got):
        # A numeric field may be widened for values that do not fit.
        if name != gname or ftype != gtype or (glength != length and not (ftype == "N" and glength > length)):
            fault("%s: field %s %s %d, expected %s %s %d" % (suffix, gname, gtype, glength, name, ftype, length))
    if len(got) != len(expected):
        fault("%s: %d fields, expected %d" % (suffix, len(got), len(expected)))
    with open(path, "rb") as f:
        head = f.read(12)
        size = os.path.getsize(path)
    count, header_size, record_size = struct.unpack("<IHH", head[4:12])
    if header_size != 32 * len(got) + 34:
        fault("%s: header size %d" % (suffix, header_size))
    if record_size != 1 + sum(g[2] for g in got):
        fault("%s: record size %d" % (suffix, record_size))
    if count != len(table.records):
        fault("%s: header count %d, %d records read" % (suffix, count, len(table.records)))
    if size < header_size + count * record_size:
        fault("%s: file shorter than its records" % suffix)
    return table.records


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    base = sys.argv[1]
    t = {s: load(base, s) for s in FIELDS}
    fn, fs, fd, fe, ff, fi = t["FN"], t["FS"], t["FD"], t["FE"], t["FF"], t["FI"]
    referenced = set()
    for i, row in enumerate(fs, 1):
        if not 1 <= row["ID_D"] <= len(fd):
            fault("FS %d: ID_D %d" % (i, row["ID_D"]))
        referenced.add(row["ID_D"])
    for r in range(1, len(fd) + 1):
        if r not in referenced:
            fault("FD %d: no FS row" % r)
    for i, row in enumerate(fd, 1):
        if not 1 <= row["ID_N"] <= len(fn):
            fault("FD %d: ID_N %d" % (i, row["ID_N"]))
        if not 0 <= row["ID_SRC"] <= len(ff):
            fault("FD %d: ID_SRC %d" % (i, row["ID_SRC"]))
    last = 0
    edges = set()
    for i, row in enumerate(fe, 1):
        if row["TYPE"] == "E":
            if row["ID_D"] < last:
                fault("FE %d: E row ID_D %d after %d" % (i, row["ID_D"], last))
            last = row["ID_D"]
            if not 1 <= row["ID_D"] <= len(fd) or not 1 <= row["ID_S"] <= len(fs):
                fault("FE %d: E ids %d %d" % (i, row["ID_D"], row["ID_S"]))
                continue
            edges.add((row["ID_D"], fs[row["ID_S"] - 1]["ID_D"]))
        elif row["TYPE"] == "M":
            if not 1 <= row["ID_D"] <= len(fs) or not 1 <= row["ID_N"] <= len(fn) or not 1 <= row["ID_S"] <= len(ff):
                fault("FE %d: M ids %d %d %d" % (i, row["ID_D"], row["ID_N"], row["ID_S"]))
        else:
            fault("FE %d: TYPE %r" % (i, row["TYPE"]))
    for i, row in enumerate(fi, 1):
        if not 1 <= row["ID_SRC"] <= len(ff) or not 1 <= row["ID_INCSRC"] <= len(ff):
            fault("FI %d: ids %d %d" % (i, row["ID_SRC"], row["ID_INCSRC"]))
    if len(sys.argv) > 2:
        text = open(sys.argv[2], encoding="utf-8", errors="replace").read()
        m = re.search(r"DIRECTED CALL GRAPH WITH (\d+) NODES AND (\d+) CONNECTIONS", text)
        if not m:
            fault("no call graph line in " + sys.argv[2])
        else:
            nodes = sum(1 for row in fd if row["STATUS"] & (FUNC_DEFINED | FUNC_CALLED))
            connections = sum(1 for (caller, callee) in edges
                              if fd[callee - 1]["STATUS"] & (FUNC_DEFINED | FUNC_CALLED))
            if (nodes, connections) != (int(m.group(1)), int(m.group(2))):
                fault("summary %s nodes %s connections, tables %d and %d"
                      % (m.group(1), m.group(2), nodes, connections))
    for f in faults:
        print(f)
    print("FN %d FS %d FD %d FE %d FF %d FI %d" % tuple(len(t[s]) for s in ("FN", "FS", "FD", "FE", "FF", "FI")))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
