"""Runs every "dg-do preprocess" case of GCC's preprocessor testsuite through
the built-in preprocessor (pp_cli) and, when given, the GNU-derived one
(gcpp_tool, that is gcpp_run), and through gcc -E, with the case's -D/-U/-I
options, and prints the token-wise agreement of each. A figure, not a gate;
a crash or a hang is reported as a fault and makes the exit status 1.

usage: pp_gcc_testsuite.py [--gcpp GCPP_TOOL] [--only gcpp] PP_CLI TESTSUITE_DIR...
(the folders gcc.dg/cpp and c-c++-common/cpp of a GCC source tree, e.g. from
Debian's gcc-12-source). PP_VERBOSE=1 names each case that differs.
"""
import concurrent.futures
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "scripts"))
from pp_vs_gcc_tokens import tokens  # noqa: E402

# A report of a sanitizer build counts as a crash whatever the exit status.
SANITIZER = re.compile(rb"ERROR: (Address|Leak)Sanitizer|runtime error:")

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
                if w.startswith("-I") and w != "-I-" and not os.path.isabs(w[2:]):
                    w = "-I" + os.path.join(directory, w[2:] or ".")
                flags.append(w)
            i += 1
    return flags


class Tool:
    """One preprocessor under test: its command and its tallies."""

    def __init__(self, label, command, dir_slash):
        self.label = label
        self.command = command
        self.dir_slash = dir_slash
        self.same = self.differ = self.faults = 0
        self.differing = []

    def run(self, path, flags, gcc_tokens, out):
        """Runs one case; returns "same", "differ", "HANG", "CRASH n" or None
        (gcc refused the case)."""
        if self.dir_slash:
            flags = [f + "/" if f.startswith("-I") and f != "-I-" else f for f in flags]
        if os.path.exists(out):
            os.remove(out)
        try:
            p = subprocess.run(self.command + flags + [path, out], capture_output=True,
                               cwd=os.path.dirname(path), timeout=60)
        except subprocess.TimeoutExpired:
            return "HANG"
        if p.returncode < 0 or SANITIZER.search(p.stderr):
            return "CRASH %d" % p.returncode
        if gcc_tokens is None:
            return None
        ours = open(out, "rb").read().decode("latin-1") if os.path.exists(out) else ""
        return "same" if tokens(ours) == gcc_tokens else "differ"

    def tally(self, path, outcome):
        if outcome == "same":
            self.same += 1
        elif outcome == "differ":
            self.differ += 1
            self.differing.append(path)
            if os.environ.get("PP_VERBOSE"):
                print("%s DIFFERENT %s" % (self.label, path))
        elif outcome:
            self.faults += 1
            print("%s %s %s" % (self.label, outcome, path))

    def report(self):
        total = self.same + self.differ
        print("%-9s token-wise the same as gcc -E: %d of %d (%.1f %%); crashes or hangs: %d"
              % (self.label, self.same, total, 100.0 * self.same / max(total, 1), self.faults))


def main():
    args = sys.argv[1:]
    gcpp = None
    only_gcpp = False
    while args and args[0].startswith("--"):
        if args[0] == "--gcpp":
            gcpp = os.path.abspath(args[1])
            args = args[2:]
        elif args[0] == "--only":
            only_gcpp = args[1] == "gcpp"
            args = args[2:]
        else:
            sys.exit("unknown option " + args[0])
    pp_cli = os.path.abspath(args[0])
    tools = []
    if not only_gcpp:
        tools.append(Tool("built-in", [pp_cli, "-P", "-E"], True))
    if gcpp:
        tools.append(Tool("gcpp_run", [gcpp, "-trigraphs"], False))
    cases = []
    for d in map(os.path.abspath, args[1:]):
        for name in sorted(os.listdir(d)):
            if name.endswith(".c"):
                path = os.path.join(d, name)
                text = open(path, "rb").read().decode("latin-1")
                if re.search(r"dg-do\s+preprocess", text):
                    cases.append((path, text))
    work = tempfile.mkdtemp()
    for k in ("DEPENDENCIES_OUTPUT", "SUNPRO_DEPENDENCIES"):
        os.environ.pop(k, None)

    def run_case(index):
        path, text = cases[index]
        directory = os.path.dirname(path)
        flags = case_options(text, directory)
        g = subprocess.run(GCC + flags + [path], capture_output=True, cwd=directory)
        gcc_tokens = tokens(g.stdout.decode("latin-1")) if g.returncode == 0 else None
        out = os.path.join(work, "%d.II" % index)
        return g.returncode != 0, [t.run(path, flags, gcc_tokens, out) for t in tools]

    gcc_refused = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for (path, _), (refused, outcomes) in zip(cases, pool.map(run_case, range(len(cases)))):
            gcc_refused += refused
            for t, outcome in zip(tools, outcomes):
                t.tally(path, outcome)
    shutil.rmtree(work, ignore_errors=True)
    print("cases: %d; gcc refused %d" % (len(cases), gcc_refused))
    for t in tools:
        t.report()
    if os.environ.get("PP_LIST"):
        for t in tools:
            with open(os.environ["PP_LIST"] + "." + t.label, "w") as f:
                f.write("\n".join(t.differing) + "\n")
    sys.exit(1 if any(t.faults for t in tools) else 0)


main()
