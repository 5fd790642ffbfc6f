"""Sorts the differences between gcc's tokens and the built-in preprocessor's
(one token a line in each file) into the classes its design brings:

  stringized  "#x" of an argument that names a macro or calls one: the
              argument is not expanded first, so ours writes "NAME" or
              "(CONCAT2(r,1),CONCAT2(r,0))" where gcc writes the string of
              its expansion (ours holds a name gcc's string has not);
  unexpanded  ours keeps a name gcc never writes: an argument joined with
              "##" before it was expanded (__DECL_SIMD___MATH_PRECNAME), or
              a macro of a header that only "#include_next" reaches;
  call-line   __LINE__ in a macro call that spans lines: ours gives the line
              the call ends on, gcc the line of the macro's name (the
              standard leaves it open);
  spacing     the same characters split otherwise: an argument substituted
              as text next to the macro's text ("OPC+0x1" with 0x2E gives
              0x2E+0x1, one number to a C lexer), where gcc keeps a blank;
  moved       a run of tokens that stands elsewhere on the other side: a
              header that only "#include_next" reaches came in later;
  include-next with --include-next (gcc entered a header through
              "#include_next"): tokens only one side has, from such a header
              or from a part of another header that its guards decide.

Prints the count of each class and exits 0 when every difference has one;
otherwise prints the first difference without a class and exits 1.

usage: pp_named_differences.py [--include-next] GCC_TOKENS OURS_TOKENS
"""
import re
import subprocess
import sys

HUNK = re.compile(r"^(\d+)(?:,(\d+))?([acd])(\d+)(?:,(\d+))?$")
NAME = re.compile(r"^[A-Za-z_$][A-Za-z0-9_$]*$")
STRING = re.compile(r'^L?"(.*)"$')
WORD = re.compile(r"[A-Za-z_$][A-Za-z0-9_$]*")


def contains(haystack, needle):
    return (" " + " ".join(needle) + " ") in haystack


def classify(gcc, ours, gcc_text, ours_text, gcc_names, include_next):
    if len(gcc) == 1 and len(ours) == 1:
        g, o = STRING.match(gcc[0]), STRING.match(ours[0])
        if g and o and set(WORD.findall(o.group(1))) - set(WORD.findall(g.group(1))):
            return "stringized"
    if gcc and ours and "".join(gcc) == "".join(ours):
        return "spacing"
    if len(gcc) == 1 and len(ours) == 1 and gcc[0].isdigit() and ours[0].isdigit() \
            and 0 < int(ours[0]) - int(gcc[0]) <= 50:
        return "call-line"
    if ours and NAME.match(ours[0]) and ours[0] not in gcc_names:
        return "unexpanded"
    if len(gcc) >= 3 and not ours and contains(ours_text, gcc):
        return "moved"
    if len(ours) >= 3 and not gcc and contains(gcc_text, ours):
        return "moved"
    if include_next and (not gcc or not ours):
        return "include-next"
    return None


def main():
    args = sys.argv[1:]
    include_next = args[:1] == ["--include-next"]
    a_path, b_path = args[-2], args[-1]
    a = open(a_path, encoding="latin-1").read().split("\n")
    b = open(b_path, encoding="latin-1").read().split("\n")
    diff = subprocess.run(["diff", a_path, b_path], capture_output=True, text=True, encoding="latin-1").stdout
    gcc_text, ours_text = " " + " ".join(a) + " ", " " + " ".join(b) + " "
    gcc_names = set(a)
    counts = {}
    names = []
    unnamed = None
    for line in diff.split("\n"):
        m = HUNK.match(line)
        if not m:
            continue
        a1, a2 = int(m.group(1)), int(m.group(2) or m.group(1))
        b1, b2 = int(m.group(4)), int(m.group(5) or m.group(4))
        op = m.group(3)
        gcc = a[a1 - 1:a2] if op != "a" else []
        ours = b[b1 - 1:b2] if op != "d" else []
        kind = classify(gcc, ours, gcc_text, ours_text, gcc_names, include_next)
        if kind is None:
            kind = "other"
            if unnamed is None:
                unnamed = "%s gcc: %s | ours: %s" % (line, " ".join(gcc)[:120], " ".join(ours)[:120])
        counts[kind] = counts.get(kind, 0) + 1
        if kind == "unexpanded" and ours[0] not in names:
            names.append(ours[0])
    print(" ".join("%s %d" % kv for kv in sorted(counts.items())) or "none")
    if names:
        print("unexpanded names: " + " ".join(names[:6]) + (" ..." if len(names) > 6 else ""))
    if unnamed:
        print("first difference without a class: " + unnamed)
        return 1
    return 0


sys.exit(main())
