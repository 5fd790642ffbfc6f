#!/usr/bin/env python3
"""The function tree's call graph with "-P" against gcc -fcallgraph-info on
real C code. Per input set, every file is read by zok_dump with -P and the
same -I/-D as gcc; the distinct direct edges (caller, callee) of the
functions defined in that file are compared with gcc's edges of the same file
(calls through pointers, gcc's "__indirect_call", left out). Prints recall
(the share of gcc's edges zok has) and precision (the share of zok's edges
gcc has) per set and the edges of each side that the other lacks (first few).

usage: ftree_callgraph_vs_gcc.py BINDIR WORKDIR NAME [--min-recall R] [--min-precision P]
       [-I dir | -D def]... -- files...
Exit 1 when a set falls below the given figures."""
import collections
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ftree_vs_tools import base, parse_ci, parse_dump  # noqa: E402


def main():
    bin_dir, work, label = sys.argv[1:4]
    args = sys.argv[4:]
    min_recall = min_precision = 0.0
    flags, files = [], []
    i = 0
    while i < len(args):
        a = args[i]
        if a == "--min-recall":
            min_recall = float(args[i + 1]); i += 2; continue
        if a == "--min-precision":
            min_precision = float(args[i + 1]); i += 2; continue
        if a == "--":
            files = args[i + 1:]
            break
        if a in ("-I", "-D"):
            flags.append(a + args[i + 1]); i += 2; continue
        flags.append(a); i += 1
    os.makedirs(work, exist_ok=True)
    gcc_edges, zok_edges = set(), set()
    indirect_callers, gcc_names = set(), set()
    skipped = collections.Counter()
    for src in files:
        src = os.path.abspath(src)
        name = os.path.basename(src)
        stem = os.path.join(work, name)
        obj = stem + ".o"
        g = subprocess.run(["gcc", "-O0", "-fno-builtin", "-fno-inline", "-fcallgraph-info", "-w", "-c"] + flags +
                           [src, "-o", obj], cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        ci = stem + ".ci"
        if g.returncode != 0 or not os.path.exists(ci):
            skipped["gcc cannot compile"] += 1
            continue
        dump = stem + ".dump"
        z = subprocess.run([os.path.join(bin_dir, "zok_dump"), "+" + dump, "-N", "-W0", "-P"] + flags + [src],
                           cwd=work, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, errors="replace")
        if not os.path.exists(dump) or "error while preprocessing" in z.stdout:
            skipped["zok cannot preprocess (counted as missing every edge)"] += 1
        _, gedges = parse_ci(ci)
        for s, t, _ in gedges:
            gcc_names.add((name, base(s)))
            if t == "__indirect_call":
                indirect_callers.add((name, base(s)))
            else:
                gcc_edges.add((name, base(s), base(t)))
                gcc_names.add((name, base(t)))
        if os.path.exists(dump):
            defined, _, _ = parse_dump(dump)
            for fname, recs in defined.items():
                for r in recs:
                    if os.path.realpath(r["file"]) == src:
                        for callee, _ in r["calls"]:
                            zok_edges.add((name, fname, callee))
        for leftover in (obj, ci, dump):
            if os.path.exists(leftover):
                os.remove(leftover)
    both = gcc_edges & zok_edges
    # zok's edges gcc cannot have: a compiler builtin gcc makes no call of,
    # and a call through a pointer (a parameter, variable or member) that gcc
    # counts as "__indirect_call" and zok names by its pointer.
    builtins = {e for e in zok_edges - gcc_edges if e[2].startswith("__builtin")}
    pointers = {e for e in zok_edges - gcc_edges - builtins
                if (e[0], e[1]) in indirect_callers and (e[0], e[2]) not in gcc_names}
    named = len(builtins) + len(pointers)
    recall = 100.0 * len(both) / len(gcc_edges) if gcc_edges else 100.0
    raw_precision = 100.0 * len(both) / len(zok_edges) if zok_edges else 100.0
    precision = 100.0 * len(both) / (len(zok_edges) - named) if len(zok_edges) > named else 100.0
    print("%s: %d files; gcc %d direct edges, zok %d, both %d: recall %.1f %%, precision %.1f %% "
          "(%.1f %% counting the named classes below)"
          % (label, len(files), len(gcc_edges), len(zok_edges), len(both), recall, precision, raw_precision))
    for what, n in sorted(skipped.items()):
        print("  %s: %d files" % (what, n))
    print("  zok only, a compiler builtin (gcc makes no call): %d" % len(builtins))
    print("  zok only, a call through a pointer (gcc: __indirect_call): %d" % len(pointers))
    for title, edges in (("gcc only", gcc_edges - zok_edges), ("zok only, other", zok_edges - gcc_edges - builtins - pointers)):
        if edges:
            sample = sorted(edges)[:8]
            print("  %s (%d): %s" % (title, len(edges), " ".join("%s:%s->%s" % e for e in sample)))
    ok = recall >= min_recall and precision >= min_precision
    if not ok:
        print("FAIL: %s below recall %.1f %% / precision %.1f %%" % (label, min_recall, min_precision))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
