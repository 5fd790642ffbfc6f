#!/usr/bin/env python3
"""Compares the source view's colouring with pygments' C++ lexer, character
by character, for comments, strings, character constants and numbers.

usage: colour_vs_pygments.py COLOUR_DUMP MIN_AGREEMENT FILE...
Prints the agreement per file and in all, and the kinds of difference with
an example each; exits 1 when the agreement is below MIN_AGREEMENT (a
fraction), 77 when pygments is missing.
"""
import collections
import subprocess
import sys

try:
    from pygments.lexers import CppLexer
    from pygments import token as T
except ImportError:
    print("python3-pygments is missing")
    sys.exit(77)

CLASSES = "cshn"   # comment, string, character constant, number


def pygments_letters(text):
    out = []
    for ttype, value in CppLexer(stripnl=False, ensurenl=False).get_tokens(text):
        c = "."
        if ttype in T.Comment.Preproc or ttype in T.Comment.PreprocFile:
            c = "."
        elif ttype in T.Comment:
            c = "c"
        elif ttype in T.String.Char:
            c = "h"
        elif ttype in T.String:
            c = "s"
        elif ttype in T.Number:
            c = "n"
        out.append("".join("\n" if ch == "\n" else c for ch in value))
    return "".join(out)


def ours(dump, path):
    out = subprocess.run([dump, path], check=True, capture_output=True).stdout.decode("latin-1")
    return "".join(ch if ch in CLASSES or ch == "\n" else "." for ch in out)


def directive_lines(text):
    """Line indexes of preprocessor directives and their continuation lines:
    pygments shows a directive as one preprocessor token (numbers and strings
    in it are not classed), so they are compared apart."""
    skip = set()
    cont = False
    for n, line in enumerate(text.split("\n")):
        if cont or line.lstrip().startswith("#"):
            skip.add(n)
            cont = line.endswith("\\")
        else:
            cont = False
    return skip


def main():
    dump, minimum, files = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
    total = agree = 0
    kinds = collections.Counter()
    examples = {}
    for path in files:
        raw = open(path, "rb").read()
        text = raw.replace(b"\r\n", b"\n").replace(b"\r", b"\n").decode("latin-1")
        theirs = pygments_letters(text)
        mine = ours(dump, path)
        if len(theirs) != len(mine):
            # the lexer may add or drop a final newline
            n = min(len(theirs), len(mine))
            theirs, mine = theirs[:n], mine[:n]
        t = a = 0
        skip = directive_lines(text)
        line = 0
        for i, (p, m) in enumerate(zip(theirs, mine)):
            if p == "\n":
                line += 1
                continue
            if line in skip or (p == "." and m == "."):
                continue
            t += 1
            if p == m:
                a += 1
            else:
                kinds[(m, p)] += 1
                if (m, p) not in examples:
                    line_start = text.rfind("\n", 0, i) + 1
                    line_end = text.find("\n", i)
                    examples[(m, p)] = "%s:%d: %s" % (path, text.count("\n", 0, i) + 1,
                                                      text[line_start:line_end][:100])
        total += t
        agree += a
        print("%-60s %8d classed characters, agreement %.4f" % (path, t, a / t if t else 1.0))
    share = agree / total if total else 1.0
    print("all: %d classed characters, %d agree: %.4f" % (total, agree, share))
    for (m, p), n in kinds.most_common():
        print("  ours %r, pygments %r: %d, e.g. %s" % (m, p, n, examples[(m, p)]))
    sys.exit(0 if share >= minimum else 1)


main()
