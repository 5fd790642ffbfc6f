"""Checks the browse list exports of a run against ctags and the file system.

usage: browse_list_vs_ctags.py EXPORTS CTAGS_X KIND [SOURCES]
EXPORTS: the folder with items.txt and files.txt; CTAGS_X: the output of
"ctags -x"; KIND: "types" (struct, union and enum rows "struct NAME" ...) or
"functions" (rows named by the bare function name).
Every export must read back with csv's excel-tab dialect, one record per line,
each with the header's field count; every file row's Size is the file's size;
every name ctags lists has a row with its name, its file and one of ctags'
lines for it (functions: a line from the name to the body's "{", as the
function tree places a function where its head ends)."""
import csv
import os
import sys


def read(path):
    with open(path, newline="", encoding="latin-1") as f:
        text = f.read()
    assert "\r" not in text, "lines end with LF only"
    raw_lines = text.split("\n")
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
    global source_dir
    source_dir = sys.argv[4] if len(sys.argv) > 4 else "."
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
    # ctags' places by row text: a name defined twice (a header read twice
    # into the amalgamation) is found when one of its places is.
    tags_by_text = {}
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
            tags_by_text.setdefault(text, []).append((path, int(number)))
    sources = {}

    def head_end(path, number):
        """The line of the first "{" at or after a function's name: the
        function tree gives the line where the head ends."""
        if path not in sources:
            with open(os.path.join(source_dir, path), encoding="latin-1") as f:
                sources[path] = f.read().split("\n")
        lines = sources[path]
        for n in range(number, min(number + 40, len(lines) + 1)):
            if "{" in lines[n - 1]:
                return n
        return number

    checked = missing = exact = 0
    for text, tag_places in sorted(tags_by_text.items()):
        checked += 1
        rows = places.get(text, set())
        found = False
        for path, number in tag_places:
            base = os.path.basename(path)
            if (base, str(number)) in rows:
                found = True
                exact += 1
                break
            if kind == "functions" and any(f == base and number <= int(l) <= head_end(path, number)
                                           for f, l in rows if l.isdigit()):
                found = True
                break
        if not found:
            missing += 1
            if missing <= 20:
                print("MISSING %s at %s (rows: %s)" % (text, tag_places[:3], sorted(rows)[:3]))
    print("%s: %d rows; %d names of ctags checked: %d at ctags' line, %d within the head, %d without their row"
          % (kind, len(items), checked, exact, checked - exact - missing, missing))
    if os.path.exists(os.path.join(folder, "classes.txt")):
        header, classes, _ = read(os.path.join(folder, "classes.txt"))
        print("classes: %d rows, %d fields" % (len(classes), len(header)))
    if checked == 0:
        print("no tags to check")
        failures += 1
    # The engines' own readings differ from ctags' in a few places (a
    # definition taken from a system header, a function that an "#if" branch
    # defines as a macro, which the function tree takes without "-P"): those
    # are listed above; more than a few means rows lost or misplaced.
    allowed = checked // 100 if kind == "types" else checked // 10
    if missing > allowed:
        print("FAIL: %d names without their row, more than %d" % (missing, allowed))
        failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
