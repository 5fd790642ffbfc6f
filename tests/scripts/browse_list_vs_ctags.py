"""Checks the browse list exports of a run against ctags and the file system.

usage: browse_list_vs_ctags.py EXPORTS CTAGS_X KIND
EXPORTS: the folder with items.txt and files.txt; CTAGS_X: the output of
"ctags -x"; KIND: "types" (struct, union and enum rows "struct NAME" ...) or
"functions" (rows named by the bare function name).
Every export must read back with csv's excel-tab dialect, one record per line,
each with the header's field count; every file row's Size is the file's size;
every tag ctags lists has a row with its name, file and line."""
import csv
import os
import sys


def read(path):
    with open(path, newline="", encoding="latin-1") as f:
        raw_lines = f.read().split("\r\n")
    assert raw_lines[-1] == "", "the export ends with a line end"
    with open(path, newline="", encoding="latin-1") as f:
        records = list(csv.reader(f, dialect="excel-tab"))
    assert len(records) == len(raw_lines) - 1, (path, len(records), len(raw_lines) - 1)
    width = len(records[0])
    bad = [r for r in records if len(r) != width]
    assert not bad, (path, "records with another field count", bad[:3])
    header = records[0]
    return header, [dict(zip(header, r)) for r in records[1:]], records


def main():
    folder, tags, kind = sys.argv[1], sys.argv[2], sys.argv[3]
    failures = 0
    header, files, _ = read(os.path.join(folder, "files.txt"))
    assert header[:4] == ["File", " ", "Path", "Size"], header
    for row in files:
        path = row["Path"] + row["File"]
        if os.path.isfile(path) and str(os.path.getsize(path)) != row["Size"]:
            print("SIZE %s: list %s, file %d" % (path, row["Size"], os.path.getsize(path)))
            failures += 1
    print("files: %d rows, sizes checked" % len(files))

    header, items, _ = read(os.path.join(folder, "items.txt"))
    first = header[0]
    places = {}
    for row in items:
        places.setdefault(row[first], set()).add((row["File"], row["Line"]))
    wanted = {"struct": "struct", "union": "union", "enum": "enum"}
    checked = missing = 0
    with open(tags, encoding="latin-1") as f:
        for line in f:
            parts = line.split(None, 4)
            if len(parts) < 4:
                continue
            name, tag_kind, number, path = parts[:4]
            if kind == "types":
                if tag_kind not in wanted or name.startswith("__anon"):
                    continue
                text = wanted[tag_kind] + " " + name
            else:
                if tag_kind != "function":
                    continue
                text = name
            checked += 1
            if (os.path.basename(path), number) not in places.get(text, set()):
                missing += 1
                if missing <= 20:
                    print("MISSING %s at %s:%s (rows: %s)" % (text, os.path.basename(path), number,
                                                              sorted(places.get(text, set()))[:4]))
    print("%s: %d rows; %d tags of ctags checked, %d without their row" % (kind, len(items), checked, missing))
    if os.path.exists(os.path.join(folder, "classes.txt")):
        header, classes, _ = read(os.path.join(folder, "classes.txt"))
        print("classes: %d rows, %d fields" % (len(classes), len(header)))
    if checked == 0:
        print("no tags to check")
        failures += 1
    failures += missing
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
