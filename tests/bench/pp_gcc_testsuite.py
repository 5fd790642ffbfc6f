"""Runs every "dg-do preprocess" case of GCC's preprocessor testsuite through
the built-in preprocessor (pp_cli) and gcc -E, with the case's -D/-U/-I
options, and prints the token-wise agreement. A figure, not a gate; a crash or
a hang of pp_cli is reported as a fault.

usage: pp_gcc_testsuite.py PP_CLI TESTSUITE_DIR...
(the folders gcc.dg/cpp and c-c++-common/cpp of a GCC source tree, e.g. from
Debian's gcc-12-source)
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "scripts"))
from pp_vs_gcc_tokens import tokens  # noqa: E402

GCC = ["gcc", "-E", "-undef", "-nostdinc", "-U__STDC__", "-trigraphs", "-w"]


def case_options(text, directory):
    flags = []
    for m in re.finditer(r'dg-options\s+"([^"]*)"', text):
        try:
            words = shlex.split(m.group(1))
        except ValueError:
            words = m.group(1).split()
        i = 0
        while i < len(words):
            w = words[i]
            if w in ("-D", "-U", "-I") and i + 1 < len(words):
                w = w + words[i + 1]
                i += 1
            if w.startswith(("-D", "-U", "-I")):
                if w.startswith("-I") and not os.path.isabs(w[2:]):
                    w = "-I" + os.path.join(directory, w[2:] or ".")
                flags.append(w)
            i += 1
    return flags


def main():
    pp_cli = os.path.abspath(sys.argv[1])
    cases = []
    for d in sys.argv[2:]:
        for name in sorted(os.listdir(d)):
            if name.endswith(".c"):
                path = os.path.join(d, name)
                text = open(path, "rb").read().decode("latin-1")
                if re.search(r"dg-do\s+preprocess", text):
                    cases.append((path, text))
    same = differ = gcc_refused = faults = 0
    work = tempfile.mkdtemp()
    out = os.path.join(work, "out.II")
    for path, text in cases:
        directory = os.path.dirname(path)
        flags = case_options(text, directory)
        ours_flags = [f + "/" if f.startswith("-I") else f for f in flags]
        g = subprocess.run(GCC + flags + [path], capture_output=True, cwd=directory)
        try:
            if os.path.exists(out):
                os.remove(out)
            p = subprocess.run([pp_cli, "-P", "-E"] + ours_flags + [path, out], capture_output=True,
                               cwd=directory, timeout=20)
        except subprocess.TimeoutExpired:
            faults += 1
            print("HANG", path)
            continue
        if p.returncode < 0 or p.returncode > 2:
            faults += 1
            print("CRASH %d %s" % (p.returncode, path))
            continue
        if g.returncode != 0:
            gcc_refused += 1
            continue
        ours = open(out, "rb").read().decode("latin-1") if os.path.exists(out) else ""
        if tokens(ours) == tokens(g.stdout.decode("latin-1")):
            same += 1
        else:
            differ += 1
            if os.environ.get("PP_VERBOSE"):
                print("DIFFERENT", path)
    total = same + differ
    print("cases: %d; gcc refused %d; token-wise the same: %d of %d (%.1f %%); crashes or hangs: %d"
          % (len(cases), gcc_refused, same, total, 100.0 * same / max(total, 1), faults))


main()
