#!/usr/bin/python3
"""Independent check of a structure-tree analysis database.

Reads the six tables with dbfread (a dBASE reader nobody here wrote) and
checks the file layout (header and record sizes, field lists, record counts,
end byte) and every link between the tables (ids in range, row order).

usage: check_database.py BASE [RECORDS]
BASE is the database base (e.g. dir/KAL). RECORDS, when given, is the model of
the same run in the machine form of the model tool (lines R, M and B): every
name, member and base of the tables must then be the model's.
Prints one line per table and exits 1 at the first group of faults.
"""
import os
import struct
import sys

import dbfread

SCHEMAS = {
    "SN": [("NAME", "C", 255)],
    "SS": [("NAME", "C", 255), ("ID_D", "N", 5), ("ID_SRC", "N", 5), ("LINE", "N", 5),
           ("STATUS", "N", 5), ("MCNT", "N", 5), ("TYPEDEF", "N", 1)],
    "SD": [("ID_SRC", "N", 5), ("LINE", "N", 5), ("T_LINES", "N", 5), ("TYPE", "N", 5),
           ("ABSTRACT", "N", 5), ("USED", "N", 1)],
    "SE": [("TYPE", "C", 1), ("ID_D", "N", 5), ("ID_N", "N", 5), ("ID_S", "N", 5),
           ("LINE", "N", 5), ("ACCESS", "N", 1), ("PARAMS", "N", 5)],
    "SF": [("FNAME", "C", 255), ("PATH", "C", 255), ("DRIVE", "C", 1), ("FTIME", "N", 11),
           ("SIZE", "N", 7), ("CBYTES", "N", 7), ("LINES", "N", 5), ("LOC", "N", 5),
           ("CNT", "N", 5), ("MCNT", "N", 5), ("FLAG", "N", 5)],
    "SI": [("ID_SRC", "N", 5), ("ID_INCSRC", "N", 5), ("PREV", "N", 5)],
}

faults = []


def fault(text):
    faults.append(text)


def table_path(base, suffix):
    directory, name = os.path.split(base)
    name = os.path.splitext(name)[0][:6]
    if not name:
        return os.path.join(directory, "KAL" + suffix + ".DBF")
    return os.path.join(directory, name + suffix + ".DBF")


def number(raw):
    """A numeric field as written: blanks (or the zero bytes of a field never
    put) read as 0."""
    text = raw.replace(b"\0", b" ").strip()
    return int(text) if text else 0


def read_table(base, suffix):
    path = table_path(base, suffix)
    schema = SCHEMAS[suffix]
    if not os.path.exists(path):
        fault("%s missing" % path)
        return []
    with open(path, "rb") as f:
        image = f.read()
    n = len(schema)
    if len(image) < 32 * n + 35:
        fault("%s: file shorter than its header" % path)
        return []
    count, header_size, record_size = struct.unpack("<IHH", image[4:12])
    if image[0] != 3:
        fault("%s: version byte %d" % (path, image[0]))
    if header_size != 32 * n + 34:
        fault("%s: header size %d, expected %d" % (path, header_size, 32 * n + 34))
    if image[32 * n + 32] != 0x0D or image[32 * n + 33] != 0x00:
        fault("%s: descriptors not ended by 0D 00" % path)
    if len(image) != header_size + count * record_size + 1 or image[-1] != 0x0A:
        fault("%s: %d bytes, expected %d records of %d bytes and the end byte 0A"
              % (path, len(image), count, record_size))

    table = dbfread.DBF(path, raw=True, load=True, ignore_missing_memofile=True)
    names = [(fd.name, fd.type, fd.length) for fd in table.fields]
    total = 1
    for (name, ftype, length), (want_name, want_type, want_length) in zip(names, schema):
        total += length
        if name != want_name or ftype != want_type:
            fault("%s: field %s %s, expected %s %s" % (path, name, ftype, want_name, want_type))
        # A numeric field may be wider than the list says (never narrower).
        if length != want_length and not (ftype == "N" and length > want_length):
            fault("%s: field %s has length %d, expected %d" % (path, name, length, want_length))
        if length > want_length:
            print("%s: field %s widened to %d" % (path, name, length))
    if len(names) != n:
        fault("%s: %d fields, expected %d" % (path, len(names), n))
    if record_size != total:
        fault("%s: record size %d, fields give %d" % (path, record_size, total))
    records = table.records
    if len(records) != count:
        fault("%s: dbfread reads %d records, header says %d" % (path, len(records), count))
    for i, r in enumerate(records, 1):
        if table.deleted and i in table.deleted:
            fault("%s: record %d is marked deleted" % (path, i))
    print("%s: %d records of %d bytes, %d bytes" % (path, count, record_size, len(image)))
    return records


def in_range(what, value, low, high):
    if not (low <= value <= high):
        fault("%s = %d not in %d..%d" % (what, value, low, high))
        return False
    return True


def check_links(t):
    sn, ss, sd, se, sf, si = (t[k] for k in ("SN", "SS", "SD", "SE", "SF", "SI"))
    # SN: every text once.
    texts = [r["NAME"].rstrip(b" ") for r in sn]
    if len(set(texts)) != len(texts):
        fault("SN: a name stands more than once")
    # SS: definitions numbered in the order the rows meet them first.
    seen = 0
    new_definition = []
    for i, r in enumerate(ss, 1):
        d = number(r["ID_D"])
        in_range("SS %d ID_D" % i, d, 1, max(len(sd), 1))
        if d > seen + 1:
            fault("SS %d: definition %d before definition %d" % (i, d, seen + 1))
        new_definition.append(d if d == seen + 1 else 0)
        seen = max(seen, d)
        in_range("SS %d ID_SRC" % i, number(r["ID_SRC"]), 1, len(sf))
        if number(r["STATUS"]) & 0x1000:
            fault("SS %d: STATUS holds 0x1000" % i)
        in_range("SS %d TYPEDEF" % i, number(r["TYPEDEF"]), 0, 1)
    if seen != len(sd):
        fault("SS names %d definitions, SD holds %d" % (seen, len(sd)))
    for i, r in enumerate(sd, 1):
        in_range("SD %d ID_SRC" % i, number(r["ID_SRC"]), 1, len(sf))
        in_range("SD %d USED" % i, number(r["USED"]), 0, 1)
    # SE: for each SS row, its new definition's E rows, then S rows; then
    # the entry's M rows.
    pos = 0

    def take(kind, id_d):
        nonlocal pos
        taken = 0
        while pos < len(se) and se[pos]["TYPE"] == kind and number(se[pos]["ID_D"]) == id_d:
            row = se[pos]
            where = "SE %d (%s)" % (pos + 1, kind.decode())
            if kind == b"E":
                in_range(where + " ID_N", number(row["ID_N"]), 1, len(sn))
                in_range(where + " ID_S", number(row["ID_S"]), 1, len(ss))
            elif kind == b"S":
                in_range(where + " ID_N", number(row["ID_N"]), 0, len(sn))
                in_range(where + " ID_S", number(row["ID_S"]), 1, len(ss))
                if number(row["LINE"]) != 0:
                    fault(where + ": LINE is not 0")
            else:
                if number(row["ID_N"]) != 0:
                    fault(where + ": ID_N is not 0")
                in_range(where + " ID_S", number(row["ID_S"]), 1, len(sf))
            pos += 1
            taken += 1
        return taken

    for i, d in enumerate(new_definition, 1):
        if d:
            take(b"E", d)
            take(b"S", d)
        take(b"M", i)
    if pos != len(se):
        fault("SE %d: row %s out of order" % (pos + 1, se[pos]["TYPE"]))
    # SI: files in SF order, each file's rows together; PREV names an earlier
    # row of the same file (or 0).
    last_source = 0
    rows_of_source = 0
    for i, r in enumerate(si, 1):
        source = number(r["ID_SRC"])
        in_range("SI %d ID_SRC" % i, source, 1, len(sf))
        in_range("SI %d ID_INCSRC" % i, number(r["ID_INCSRC"]), 1, len(sf))
        if source != last_source:
            if source < last_source:
                fault("SI %d: file %d after file %d" % (i, source, last_source))
            last_source = source
            rows_of_source = 0
        in_range("SI %d PREV" % i, number(r["PREV"]), 0, rows_of_source)
        rows_of_source += 1


def text(raw):
    return raw.rstrip(b" ").decode("latin-1")


def compare_with_model(t, records_path):
    """Members and bases of every entry with a body, read through the name
    and symbol ids of the tables, against the model's own records."""
    sn = [text(r["NAME"]) for r in t["SN"]]
    ss = [(text(r["NAME"]), number(r["ID_D"])) for r in t["SS"]]
    members, bases = {}, {}
    for r in t["SE"]:
        d = number(r["ID_D"])
        if r["TYPE"] == b"E":
            members.setdefault(d, []).append((sn[number(r["ID_N"]) - 1], ss[number(r["ID_S"]) - 1][0]))
        elif r["TYPE"] == b"S":
            n = number(r["ID_N"])
            access = sn[n - 1] if n else ""
            if access == "<possible error?>":
                access = ""
            bases.setdefault(d, []).append((access, ss[number(r["ID_S"]) - 1][0]))
    definition_of = {name: d for name, d in ss}
    model_def, model_members, model_bases = {}, {}, {}
    with open(records_path, encoding="latin-1") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            if parts[0] == "R":
                model_def[parts[1]] = parts[2]
            elif parts[0] == "M":
                model_members.setdefault(parts[1], []).append((parts[2], parts[3]))
            elif parts[0] == "B":
                model_bases.setdefault(parts[1], []).append((parts[2], parts[3]))
    if not model_def:
        fault("the model records name no type")
    for name, d in sorted(model_def.items()):
        if name not in definition_of:
            fault("SS: no row for '%s'" % name)
            continue
        i = definition_of[name]
        if members.get(i, []) != model_members.get(d, []):
            fault("'%s': members %s in the tables, %s in the model"
                  % (name, members.get(i, []), model_members.get(d, [])))
        if bases.get(i, []) != model_bases.get(d, []):
            fault("'%s': bases %s in the tables, %s in the model"
                  % (name, bases.get(i, []), model_bases.get(d, [])))
    print("%d entries with a body compared with the model" % len(model_def))


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__)
        return 2
    base = sys.argv[1]
    tables = {}
    for suffix in SCHEMAS:
        tables[suffix] = read_table(base, suffix)
    if not faults:
        check_links(tables)
    if not faults and len(sys.argv) == 3:
        compare_with_model(tables, sys.argv[2])
    for name in ("SX.CMD", "SX.SRC"):
        path = table_path(base, name[:2]).replace(name[:2] + ".DBF", name)
        if not os.path.exists(path):
            fault("%s missing" % path)
    for f in faults[:50]:
        print("FAULT: " + f)
    print("%d faults" % len(faults))
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
