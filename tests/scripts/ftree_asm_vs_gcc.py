#!/usr/bin/env python3
"""Assembler as compilers write it: every C file given is turned into an
assembler source with "gcc -S" (PIE, the compiler's default, so calls of
other modules' functions read "call name@PLT"), and zok reads that source as
a GNU ".S" file. The same assembler text is assembled with "gcc -c"; then
- zok's procedures of the file are the global text symbols of the object
  ("nm -g --defined-only", type T): no data label is a procedure;
- zok's calls of each procedure are the direct calls "objdump -dr" shows,
  each charged to the global function before it in its section, counted per
  callee; no callee comes from inside a string.
A name's one leading "_" is dropped by the reader (the rule for compilers
that decorate C names so); the objdump side is compared the same way and such
names are counted as a class. Differences are put into named classes and printed with their figures; the
exit code is 1 when a difference is left unexplained.
usage: ftree_asm_vs_gcc.py BIN_DIR WORK_DIR OPT FILE.c... [-I dir]...
"""
import collections
import os
import re
import shutil
import subprocess
import sys

bin_dir, work, opt = sys.argv[1], sys.argv[2], sys.argv[3]
args = sys.argv[4:]
includes, sources = [], []
i = 0
while i < len(args):
    if args[i] == "-I":
        includes += ["-I", args[i + 1]]
        i += 2
    else:
        sources.append(args[i])
        i += 1


def run(cmd, cwd=None):
    return subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          errors="replace")


def zok_model(dump):
    """Procedures of the dump (defined, assembler) with their calls counted
    per callee."""
    procs = {}
    entry = None
    for line in open(dump, errors="replace"):
        line = line.rstrip("\n")
        if not line.startswith("  "):
            entry = line.partition("  entry ")[0]
            continue
        m = re.match(r"  type '.*'  status 0x([0-9a-f]+) ", line)
        if m:
            status = int(m.group(1), 16)
            if status & 0x1 and status & 0x200:
                procs[entry] = collections.Counter()
            elif entry in procs:
                del procs[entry]
        elif line.startswith("  calls ") and entry in procs:
            for c in line[8:].split(" "):
                procs[entry][c.rpartition("@")[0]] += 1
    return procs


def undecorated(name):
    if name.startswith("_"):
        classes["names with their leading '_' dropped"] += 1
        return name[1:]
    return name


def object_model(obj):
    """Global text symbols of the object and the direct calls after each, by
    section."""
    nm = run(["nm", "-g", "--defined-only", obj])
    symbols = {l.split()[2] for l in nm.stdout.splitlines() if len(l.split()) == 3 and l.split()[1] == "T"}
    calls = collections.defaultdict(collections.Counter)
    current = None
    pending = None  # the call instruction waiting for its relocation line
    dump = run(["objdump", "-dr", "--no-show-raw-insn", obj]).stdout.splitlines()

    def settle(target):
        nonlocal pending
        if pending is not None and current is not None:
            calls[undecorated(current)][undecorated(target)] += 1
        pending = None

    for line in dump:
        if line.startswith("Disassembly of section"):
            settle(pending)
            current = None
            continue
        m = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if m:
            settle(pending)
            if m.group(1) in symbols:
                current = m.group(1)
            continue
        m = re.match(r"^\s+[0-9a-f]+: R_X86_64_\w+\s+(\S+?)(?:[-+]0x[0-9a-f]+)?$", line)
        if m and pending is not None:
            settle(m.group(1))
            continue
        m = re.match(r"^\s+[0-9a-f]+:\s+call\s+(.*)$", line)
        if m:
            settle(pending)
            operand = m.group(1)
            if operand.startswith("*"):
                continue  # indirect: no callee to compare
            t = re.search(r"<([^>+]+)(\+0x[0-9a-f]+)?>", operand)
            # Without a relocation the call is resolved in the file (a
            # static function); with one the relocation names the callee.
            pending = t.group(1) if t and not t.group(2) else "?"
            continue
        if re.match(r"^\s+[0-9a-f]+:", line):
            settle(pending)
    settle(pending)
    return {undecorated(f) for f in symbols}, calls


os.makedirs(work, exist_ok=True)
zok_dump = os.path.join(bin_dir, "zok_dump")
classes = collections.Counter()
unexplained = []
totals = collections.Counter()
for src in sources:
    base = os.path.splitext(os.path.basename(src))[0]
    s_file = os.path.join(work, base + ".s")
    r = run(["gcc", "-S", opt, "-w"] + includes + [src, "-o", s_file])
    if r.returncode != 0:
        print("gcc -S failed for %s: %s" % (src, r.stderr[:300]))
        classes["C file gcc cannot compile (left out)"] += 1
        continue
    big_s = os.path.join(work, base + ".S")
    shutil.copy(s_file, big_s)
    obj = os.path.join(work, base + ".o")
    r = run(["gcc", "-c", s_file, "-o", obj])
    if r.returncode != 0:
        unexplained.append("gcc -c failed for %s" % s_file)
        continue
    dump = os.path.join(work, base + ".dump")
    run([zok_dump, dump, "-N", "-W0", base + ".S"], cwd=work)
    if not os.path.exists(dump):
        unexplained.append("zok gave no model for %s" % big_s)
        continue
    procs = zok_model(dump)
    functions, calls = object_model(obj)
    totals["files"] += 1
    totals["global functions"] += len(functions)
    totals["zok procedures"] += len(procs)
    totals["direct calls (objdump)"] += sum(sum(c.values()) for c in calls.values())
    totals["calls (zok, direct)"] += sum(n for c in procs.values() for k, n in c.items() if re.match(r"^[\w.$]+$", k))
    for name in sorted(functions - set(procs)):
        unexplained.append("%s: global function %s is no procedure" % (base, name))
    for name in sorted(set(procs) - functions):
        unexplained.append("%s: procedure %s is no global function" % (base, name))
    for name in sorted(functions & set(procs)):
        ours = collections.Counter({k: n for k, n in procs[name].items() if re.match(r"^[\w.$]+$", k)})
        indirect = sum(n for k, n in procs[name].items() if not re.match(r"^[\w.$]+$", k))
        totals["indirect calls (zok, under their operand)"] += indirect
        theirs = calls.get(name, collections.Counter())
        if ours != theirs:
            missing = theirs - ours
            extra = ours - theirs
            unexplained.append("%s: calls of %s differ: objdump only %s, zok only %s"
                               % (base, name, dict(missing), dict(extra)))

for key in ["files", "global functions", "zok procedures", "direct calls (objdump)", "calls (zok, direct)",
            "indirect calls (zok, under their operand)"]:
    print("%-45s %d" % (key, totals[key]))
for key, n in sorted(classes.items()):
    print("difference class %-40s %d" % (key, n))
for text in unexplained[:50]:
    print("UNEXPLAINED:", text)
if unexplained:
    print("%d unexplained differences" % len(unexplained))
    sys.exit(1)
print("ftree_asm_vs_gcc (%s): procedures and calls agree" % opt)
