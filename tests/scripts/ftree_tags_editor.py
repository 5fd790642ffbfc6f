#!/usr/bin/env python3
"""zok's tag files in the editor: zok writes TAGS and CTAGS for a set of C
files (its model dumped by zok_dump in the same run); then
- every function that universal-ctags lists ("ctags -x --kinds-C=f") is a
  name of both files; the names zok has besides (macro aliases, functions
  ctags does not see) and lacks are named and counted;
- vim (-u NONE, headless) runs ":tag NAME" for every name of each file and
  must land in the right file on the right line: for TAGS the line the file
  gives, for CTAGS the line that holds the definition's byte offset (the
  place the search pattern was cut from).
usage: ftree_tags_editor.py BIN_DIR WORK_DIR LABEL FILE.c...
"""
import bisect
import collections
import os
import re
import shutil
import subprocess
import sys

bin_dir, work, label = os.path.abspath(sys.argv[1]), sys.argv[2], sys.argv[3]
sources = [os.path.abspath(s) for s in sys.argv[4:]]
failures = []


def fail(text):
    failures.append(text)
    if len(failures) <= 30:
        print("FAIL:", text)


def run(cmd, cwd=None):
    return subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          errors="replace")


os.makedirs(work, exist_ok=True)
for s in sources:
    shutil.copy(s, work)
names_c = [os.path.basename(s) for s in sources]
r = run([os.path.join(bin_dir, "zok_dump"), "+model.dump", "-N", "-W0", "-TAGS", "-CTAGSctags"] + names_c, cwd=work)
if not os.path.exists(os.path.join(work, "TAGS")) or not os.path.exists(os.path.join(work, "ctags")):
    print("zok wrote no tag files:", r.stdout[-2000:], r.stderr[-2000:])
    sys.exit(1)


def tag_lines(path):
    out = []
    for line in open(path, encoding="utf-8", errors="surrogateescape"):
        out.append(line.rstrip("\n").split("\t", 2))
    return out


tags = tag_lines(os.path.join(work, "TAGS"))
ctags = tag_lines(os.path.join(work, "ctags"))
for what, lines in (("TAGS", tags), ("CTAGS", ctags)):
    names = [l[0].encode("utf-8", "surrogateescape") for l in lines]
    if names != sorted(names):
        fail("%s is not in byte order of the names" % what)

# Definition offsets from the model: (name, path) -> byte offset; the files
# holding a further definition of a name (the model keeps one place a name).
offsets = {}
further = set()
defined = set()
entry = None
for line in open(os.path.join(work, "model.dump"), errors="replace"):
    if not line.startswith("  "):
        entry = line.partition("  entry ")[0]
        continue
    m = re.match(r"  type '.*'  status (\S+) <\w*>  at (.*):(\d+) \(\d+\)  offset (\d+)", line)
    if m:
        offsets[(entry, m.group(2))] = int(m.group(4))
        if int(m.group(1), 16) & 0x1:
            defined.add((entry, os.path.basename(m.group(2))))
    m = re.match(r"  place (.*):\d+ ", line)
    if m:
        further.add((entry, os.path.basename(m.group(1))))
    m = re.match(r"  record of (.*)", line)
    if m:
        offsets[(entry, None)] = m.group(1)


def offset_of(name, path):
    o = offsets.get((name, path))
    if o is None:
        held = offsets.get((name, None))
        if held is not None:
            o = offsets.get((held, path))
    return o


_line_starts = {}
_lines = {}


def text_line(path, number):
    if path not in _lines:
        _lines[path] = open(path, "rb").read().split(b"\n")
    return _lines[path][number - 1].rstrip(b"\r")


def line_of_offset(path, offset):
    if path not in _line_starts:
        data = open(path, "rb").read()
        _line_starts[path] = [m.end() for m in re.finditer(b"\n", data)]
    return bisect.bisect_right(_line_starts[path], offset) + 1


# ctags' functions against both files.
u = run(["ctags", "-x", "--kinds-C=f", "--_xformat=%N\t%F"] + names_c, cwd=work)
theirs = set()
for line in u.stdout.splitlines():
    name, _, path = line.partition("\t")
    theirs.add((name, os.path.basename(path)))
for what, lines in (("TAGS", tags), ("CTAGS", ctags)):
    ours = {(l[0], os.path.basename(l[1])) for l in lines}
    for d in sorted(defined - ours):
        fail("%s: %s is defined in %s in the model and has no tag" % (what, d[0], d[1]))
    missing = sorted(theirs - ours)
    extra = sorted(ours - theirs)
    classes = collections.Counter()
    for m in missing:
        if m in further:
            classes["further definitions (one place a name)"] += 1
            print("%s %s: %s in %s is a further definition of the name" % (label, what, m[0], m[1]))
        elif m not in defined:
            classes["names the model holds as no definition there (macro, alias, read otherwise)"] += 1
            print("%s %s: %s in %s is no definition in the model" % (label, what, m[0], m[1]))
        else:
            fail("%s: ctags lists %s in %s, the tag file does not" % (what, m[0], m[1]))
    for k, n in sorted(classes.items()):
        print("%s %s: difference class %s: %d" % (label, what, k, n))
    print("%s %s: %d lines, %d of ctags' %d functions; besides: %d names ctags does not list%s"
          % (label, what, len(lines), len(theirs & ours), len(theirs), len(extra),
             (" (e.g. " + ", ".join(n for n, _ in extra[:5]) + ")") if extra else ""))

# vim: one headless session per tag file runs ":tag" for every name.
vim = shutil.which("vim")
script = os.path.join(work, "lookup.vim")
with open(script, "w") as f:
    # The backtracking regular expression engine: the other one takes
    # seconds a pattern in a file of sqlite3.c's size.
    f.write(r"""set nocompatible hidden nomore noswapfile regexpengine=1
let s:out = []
for s:name in readfile('names.txt')
  try
    execute 'silent tag ' . s:name
    call add(s:out, s:name . "\t" . expand('%:p') . "\t" . line('.'))
  catch
    call add(s:out, s:name . "\t!\t" . v:exception)
  endtry
endfor
call writefile(s:out, 'landed.txt')
qall!
""")
for what, name, lines in (("TAGS", "TAGS", tags), ("CTAGS", "ctags", ctags)):
    first = collections.OrderedDict()
    for l in lines:
        first.setdefault(l[0], l)
    with open(os.path.join(work, "names.txt"), "w") as f:
        f.write("".join(n + "\n" for n in first))
    if os.path.exists(os.path.join(work, "landed.txt")):
        os.remove(os.path.join(work, "landed.txt"))
    run([vim, "-u", "NONE", "-i", "NONE", "-N", "-es", "-c", "set tags=" + os.path.join(work, name),
         "-c", "source " + script], cwd=work)
    landed = {}
    for l in open(os.path.join(work, "landed.txt"), errors="replace"):
        n, path, where = l.rstrip("\n").split("\t", 2)
        landed[n] = (path, where)
    good = alike = 0
    for n, l in first.items():
        path = l[1]
        if what == "TAGS":
            want = int(l[2])
        else:
            o = offset_of(n, path)
            if o is None:
                fail("CTAGS: no definition offset of %s in the model" % n)
                continue
            want = line_of_offset(path, o)
        got = landed.get(n)
        if got is None or got[0] == "!":
            fail("%s: vim finds no tag %s (%s)" % (what, n, got[1] if got else "no answer"))
        elif (what == "CTAGS" and os.path.realpath(got[0]) == os.path.realpath(path) and int(got[1]) < want
              and text_line(path, int(got[1])) == text_line(path, want)):
            # A search pattern finds the first line of its text: a prototype
            # written like the definition line comes first.
            alike += 1
        elif os.path.realpath(got[0]) != os.path.realpath(path) or int(got[1]) != want:
            fail("%s: vim lands on %s:%s for %s, the line is %s:%d" % (what, got[0], got[1], n, path, want))
        else:
            good += 1
    print("%s %s: vim lands on the line for %d of %d names" % (label, what, good, len(first)))
    if alike:
        print("%s %s: difference class definition line written alike earlier (vim lands there): %d"
              % (label, what, alike))

if failures:
    print("%s: %d failures" % (label, len(failures)))
    sys.exit(1)
print("%s: tag files agree with ctags and vim" % label)
