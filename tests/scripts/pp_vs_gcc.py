"""Token comparison of the built-in preprocessor (pp_cli) with gcc -E.

usage: pp_vs_gcc.py PP_CLI TESTS_DIR [fixtures|headers|FILE...]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

GCC = ["gcc", "-E", "-undef", "-nostdinc", "-U__STDC__", "-trigraphs", "-w"]

from pp_vs_gcc_tokens import tokens  # noqa: E402


def run_ours(pp_cli, source, flags, work):
    out = os.path.join(work, "ours.II")
    if os.path.exists(out):
        os.remove(out)
    p = subprocess.run([pp_cli, "-P", "-E"] + flags + [source, out], capture_output=True, cwd=work)
    text = open(out, "rb").read().decode("latin-1") if os.path.exists(out) else ""
    return p.returncode, text


def run_gcc(source, flags, work):
    p = subprocess.run(GCC + flags + [source], capture_output=True, cwd=work)
    return p.returncode, p.stdout.decode("latin-1")


def first_difference(a, b):
    n = min(len(a), len(b))
    for i in range(n):
        if a[i] != b[i]:
            return i
    return n if len(a) != len(b) else -1


def compare(pp_cli, source, ours_flags, gcc_flags, work):
    gs, gtext = run_gcc(source, gcc_flags, work)
    if gs != 0:
        return None
    os_, otext = run_ours(pp_cli, source, ours_flags, work)
    a, b = tokens(otext), tokens(gtext)
    i = first_difference(a, b)
    if i < 0:
        return True, ""
    return False, "status %d; at token %d: ours %r / gcc %r" % (
        os_, i, " ".join(a[max(0, i - 5):i + 5]), " ".join(b[max(0, i - 5):i + 5]))


FIXTURES = [
    ("includes", ["-Iinc/"], ["-Iinc"]),
    ("once", ["-D__GNUC__", "-D__PRAGMA_ONCE__"], []),
    ("lines", [], []),
    ("comments", [], []),
    ("trigraphs", [], []),
    ("counters", [], []),
    ("macros", ["-D__GNUC__"], []),
]


def hierarchy(list_path):
    """The DATA STRUCTURE CALLTREE HIERARCHY section of a list, or None."""
    if not os.path.exists(list_path):
        return None
    text = open(list_path, "rb").read().decode("utf-8", "replace")
    start = text.find("DATA STRUCTURE CALLTREE HIERARCHY")
    end = text.find("TOTAL NUMBER OF DATA TYPES", start)
    return text[start:end] if start >= 0 else None


def same_model(zeb, work, ours, theirs):
    """zeb -P -NOGNUCPP and zeb -P over main.c against zeb over gcc -E's
    output (markers kept) of the same source, read as g/main.c so that places
    match."""
    env = dict(os.environ)
    env.pop("ZEB", None)
    env.pop("INCLUDE", None)
    zeb_flags = [f.rstrip("/") for f in ours]
    subprocess.run([zeb, "-P", "-NOGNUCPP", "-oA.LST"] + zeb_flags + ["main.c"], capture_output=True, cwd=work, env=env)
    os.makedirs(os.path.join(work, "g"), exist_ok=True)
    g = subprocess.run(GCC + theirs + ["main.c"], capture_output=True, cwd=work)
    open(os.path.join(work, "g", "main.c"), "wb").write(g.stdout)
    subprocess.run([zeb, "-oB.LST", "g/main.c"], capture_output=True, cwd=work, env=env)
    a, b = hierarchy(os.path.join(work, "A.LST")), hierarchy(os.path.join(work, "B.LST"))
    # The GNU-derived preprocessor (plain -P) must give the same hierarchy.
    subprocess.run([zeb, "-P", "-oC.LST"] + zeb_flags + ["main.c"], capture_output=True, cwd=work, env=env)
    c = hierarchy(os.path.join(work, "C.LST"))
    if c != b:
        a = "%s\n---- with plain -P:\n%s" % (a, c)
    return a == b and c == b, a, b


def fixtures(pp_cli, tests):
    failed = 0
    zeb = os.path.join(os.path.dirname(pp_cli), "zeb")
    for name, ours, theirs in FIXTURES:
        work = tempfile.mkdtemp()
        try:
            src = os.path.join(tests, "fixtures", "core", "pp", name)
            shutil.copytree(src, work, dirs_exist_ok=True)
            r = compare(pp_cli, "main.c", ours, theirs, work)
            if r is None:
                print("gcc refused fixture %s" % name)
                failed += 1
            elif not r[0]:
                print("DIFFERENT %s: %s" % (name, r[1]))
                failed += 1
            else:
                print("same tokens: %s" % name)
            same, a, b = same_model(zeb, work, ours, theirs)
            if same:
                print("same hierarchy: %s" % name)
            else:
                print("DIFFERENT hierarchy %s:\n%s\n---- over gcc -E:\n%s" % (name, a, b))
                failed += 1
        finally:
            shutil.rmtree(work)
    return failed


def gcc_dirs():
    p = subprocess.run(["gcc", "-xc", "-E", "-v", "-"], input=b"", capture_output=True)
    dirs, on = [], False
    for line in p.stderr.decode().splitlines():
        if line.startswith("#include <...> search starts here"):
            on = True
            continue
        if line.startswith("End of search list"):
            break
        if on and line.startswith(" "):
            dirs.append(line.strip())
    return dirs


def gcc_predefined():
    """Macros gcc keeps under -undef (the standard's), given to ours as -D."""
    p = subprocess.run(GCC + ["-dM", "-xc", "-"], input=b"", capture_output=True)
    out = []
    for line in p.stdout.decode().splitlines():
        parts = line.split(None, 2)
        if len(parts) >= 2 and parts[0] == "#define" and "(" not in parts[1]:
            out.append("-D%s=%s" % (parts[1], parts[2] if len(parts) > 2 else ""))
    return out


def files(pp_cli, paths, defines):
    dirs = gcc_dirs()
    defines_ours = gcc_predefined() + defines
    inc = ["-I" + d for d in dirs]
    ours_inc = ["-I" + d + "/" for d in dirs]
    same = diff = refused = 0
    work = tempfile.mkdtemp()
    try:
        for path in paths:
            r = compare(pp_cli, path, ours_inc + defines_ours, inc + defines, work)
            if r is None:
                refused += 1
            elif r[0]:
                same += 1
            else:
                diff += 1
                print("DIFFERENT %s: %s" % (path, r[1]))
    finally:
        shutil.rmtree(work)
    print("agreement: %d of %d files the same (%d refused by gcc)" % (same, same + diff, refused))
    return diff


def main():
    pp_cli, tests = sys.argv[1], sys.argv[2]
    mode = sys.argv[3:] or ["fixtures"]
    if mode == ["fixtures"]:
        failed = fixtures(pp_cli, tests)
        print("fixtures: %d differ" % failed)
        return 1 if failed else 0
    if mode == ["headers"]:
        hs = sorted(os.path.join("/usr/include", f) for f in os.listdir("/usr/include") if f.endswith(".h"))
        files(pp_cli, hs, ["-D__x86_64__", "-D__linux__", "-D__unix__"])
        return 0
    files(pp_cli, mode, ["-D__x86_64__", "-D__linux__", "-D__unix__"])
    return 0


sys.exit(main())
