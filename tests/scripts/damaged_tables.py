#!/usr/bin/env python3
"""Damaged databases of both engines, read by every reader.

Every numeric field of every table (all its records at once) is set to a
text that is no number, to -1, 0, -9999 and to the largest number the field
holds, and each table's record count is made one more and one less than its
rows. Each damaged database is read by its engine ("-g"), its navigator and
its query library (through navlib_walk). No reader may end with a signal, a
sanitizer report, "out of memory" or still running after its time; an engine
ends with 0 or 1, and with 1 and a database message where a record number
points at no record (or the count is wrong).

Usage: damaged_tables.py BIN_DIR
"""
import concurrent.futures
import os
import resource
import shutil
import struct
import subprocess
import sys
import tempfile

BIN = os.path.abspath(sys.argv[1])

ZEB_HEADER = "typedef struct point { int x, y; } point_t;\nenum color { RED, GREEN };\n"
ZEB_SOURCE = ('#include "t.h"\n'
              "struct line { point_t a, b; enum color c; struct inner { int n; } in; };\n"
              "union u { struct line l; int i; };\ntypedef union u u_t;\nstruct line *all;\n")
ZOK_HEADER = "int helper(int);\n"
ZOK_SOURCE = ('#include "t.h"\nstatic int leaf(void) { return 1; }\n'
              "int helper(int x) { return x + leaf(); }\n"
              "int main(void) { return helper(2) + leaf(); }\n")

ENGINES = [
    # engine, navigator, library prefix, base, tables, sources, navigator queries
    ("zeb", "zebn", "zebn", "ZB", ["SS", "SD", "SE", "SF", "SI", "SN"], (ZEB_HEADER, ZEB_SOURCE),
     [["-b", "*"], ["-F"], ["-Rstruct line"], ["-b", "-r2", "*"]]),
    ("zok", "zokn", "zokn", "ZK", ["FS", "FD", "FE", "FF", "FI", "FN"], (ZOK_HEADER, ZOK_SOURCE),
     [["-b", "*"], ["-F"], ["-Rleaf"], ["-b", "-r2", "*"]]),
]

VALUES = ["x7", "-1", "0", "-9999", "MAX"]

# Signs of a reader that went wrong in a way no damaged file excuses.
BAD_TEXTS = ["AddressSanitizer", "LeakSanitizer", "runtime error:", "out of memory", "Segmentation"]


def sanitized(path):
    out = subprocess.run(["ldd", path], capture_output=True, text=True).stdout
    return "libasan" in out or "libubsan" in out


def limit_memory():
    # Four gigabytes of address space: a table of a few kilobytes never needs
    # them, a count taken for a size does.
    four_gb = 4 << 30
    resource.setrlimit(resource.RLIMIT_AS, (four_gb, four_gb))


# The readers inherit the limit (a sanitizer needs far more address space).
if not sanitized(os.path.join(BIN, "zeb")):
    limit_memory()


def run(words, cwd, timeout=30):
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=0", VISUAL="true", EDITOR="true")
    try:
        p = subprocess.run(words, cwd=cwd, capture_output=True, text=True, errors="replace", timeout=timeout,
                           stdin=subprocess.DEVNULL, env=env)
    except subprocess.TimeoutExpired:
        return None, "still running after %d s" % timeout
    return p.returncode, p.stdout + p.stderr


def fields(path):
    data = open(path, "rb").read()
    count, header, size = struct.unpack("<IHH", data[4:12])
    result, offset, at = [], 1, 32
    while data[at] != 0x0D:
        name = data[at:at + 11].split(b"\0")[0].decode()
        kind, width = chr(data[at + 11]), data[at + 16]
        if kind == "N":
            result.append((name, offset, width))
        offset += width
        at += 32
    return count, header, size, result


def set_field(path, offset, width, value):
    data = bytearray(open(path, "rb").read())
    count, header, size = struct.unpack("<IHH", data[4:12])
    text = ("9" * width if value == "MAX" else value).rjust(width).encode()[:width]
    for r in range(count):
        start = header + r * size + offset
        data[start:start + width] = text
    open(path, "wb").write(data)


def set_count(path, delta):
    data = bytearray(open(path, "rb").read())
    count = struct.unpack("<I", data[4:8])[0]
    data[4:8] = struct.pack("<I", max(0, count + delta))
    open(path, "wb").write(data)


# Fields that "-g" never reads: the function tree's include table, and the
# name of a call row (only rows of other definition places have one).
NOT_READ = {("ZKFI.DBF", None), ("ZKFE.DBF", "ID_N")}


def is_reference(table, field):
    if (table, None) in NOT_READ or (table, field) in NOT_READ:
        return False
    return field.startswith("ID_") or field == "PREV"


def check_case(engine, navigator, prefix, base, queries, names, good, folder, damage_case):
    what, damage, table, strict = damage_case
    os.makedirs(folder)
    for n in names:
        shutil.copy(os.path.join(good, n), folder)
    damage(os.path.join(folder, table))
    first_table = base + ("SS.DBF" if engine == "zeb" else "FS.DBF")
    readers = [("%s -g" % engine, [os.path.join(BIN, engine), "-g" + base], True)]
    for q in queries:
        readers.append(("%s %s" % (navigator, " ".join(q)), [os.path.join(BIN, navigator), "-f" + base] + q, False))
    readers.append(("lib%s32" % prefix, [os.path.join(BIN, "navlib_walk"), os.path.join(BIN, "lib%s32.so" % prefix),
                                         prefix, os.path.join(folder, first_table)], False))
    failures = []
    for name, words, is_engine in readers:
        status, out = run(words, folder)
        problem = None
        if status is None:
            problem = out
        elif status < 0:
            problem = "signal %d" % -status
        elif any(b in out for b in BAD_TEXTS):
            problem = "report: " + next(line for line in out.splitlines() if any(b in line for b in BAD_TEXTS))
        elif is_engine and status not in (0, 1):
            problem = "status %d" % status
        elif is_engine and strict and (status != 1 or "database" not in out):
            problem = "status %d without a database message" % status
        elif not is_engine and status not in (0, 100, 101, 102):
            problem = "status %d" % status
        if problem:
            failures.append("%s: %s: %s" % (what, name, problem))
    shutil.rmtree(folder, ignore_errors=True)
    return failures


def main():
    failures = []
    cases = 0
    work = tempfile.mkdtemp(prefix="damagedtables-")
    try:
        for engine, navigator, prefix, base, tables, (header, source), queries in ENGINES:
            folder = os.path.join(work, engine)
            good = os.path.join(folder, "good")
            os.makedirs(good)
            open(os.path.join(folder, "t.h"), "w").write(header)
            open(os.path.join(folder, "a.c"), "w").write(source)
            status, out = run([os.path.join(BIN, engine), "-P", "-G" + base, "a.c"], folder)
            if status != 0:
                print("FAIL: %s -G wrote no database: %s" % (engine, out[-300:]))
                return 1
            names = [base + t + ".DBF" for t in tables]
            for n in names:
                shutil.copy(os.path.join(folder, n), good)
            # Each case: what, the damage, its table, and whether "-g" must
            # name it (a record number that points at no record, a count
            # beyond the rows).
            damages = []
            for n in names:
                count, _, _, numeric = fields(os.path.join(good, n))
                for field, offset, width in numeric:
                    for value in VALUES:
                        strict = is_reference(n, field) and value in ("-1", "-9999", "MAX") and count > 0
                        damages.append(("%s %s=%s" % (n, field, value),
                                        (lambda p, o=offset, w=width, v=value: set_field(p, o, w, v)), n, strict))
                for delta in (1, -1):
                    if count + delta >= 0:
                        damages.append(("%s count %+d" % (n, delta), (lambda p, d=delta: set_count(p, d)), n,
                                        delta > 0 and (n, None) not in NOT_READ))
            jobs = [(engine, navigator, prefix, base, queries, names, good, os.path.join(folder, "case%d" % i),
                     d) for i, d in enumerate(damages)]
            cases += len(jobs)
            with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
                for found in pool.map(lambda job: check_case(*job), jobs):
                    failures.extend(found)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for f in failures:
        print("FAIL: " + f)
    if failures:
        print("%d failures in %d damaged databases" % (len(failures), cases))
        return 1
    print("%d damaged databases read by every reader: no crash, the engines named the damage" % cases)
    return 0


if __name__ == "__main__":
    sys.exit(main())
