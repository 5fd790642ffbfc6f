#!/usr/bin/env python3
"""Prints the C tokens of a preprocessed file, one per line: lines that
begin with '#' (line markers, analyser pragmas, passed-through directives)
are dropped, white space is ignored. A universal character name in an
identifier (gcc writes "\\U000000e9") is read as the character's UTF-8
bytes, the spelling the GNU-derived preprocessor hands on."""
import re
import sys

from pp_vs_gcc_tokens import UCN, _utf8  # the same reading of gcc's \U names

PUNCT = sorted("""%:%: ... <<= >>= -> ++ -- << >> <= >= == != && || *= /= %= += -= &= ^= |= ## <: :> <% %> %:
[ ] ( ) { } . & * + - ~ ! / % < > ^ | ? : ; = , # @ $ \\ `""".split(), key=len, reverse=True)
TOKEN = re.compile(
    r"""(?P<str>[LuU8]*"(?:\\.|[^"\\\n])*"?)|(?P<chr>[LuU8]*'(?:\\.|[^'\\\n])*'?)|"""
    r"""(?P<num>\.?[0-9](?:[eEpP][+-]|[0-9A-Za-z_.])*)|"""
    r"""(?P<id>(?:[A-Za-z_$\x80-\xff]|\\u[0-9A-Fa-f]{4}|\\U[0-9A-Fa-f]{8})(?:[A-Za-z0-9_$\x80-\xff]|\\u[0-9A-Fa-f]{4}|\\U[0-9A-Fa-f]{8})*)|"""
    r"""(?P<punct>""" + "|".join(re.escape(p) for p in PUNCT) + r""")|(?P<other>\S)""")


def tokens(text):
    out = []
    for line in text.split("\n"):
        if line.lstrip().startswith("#"):
            continue
        for m in TOKEN.finditer(line):
            tok = m.group(0)
            if m.lastgroup == "id" and "\\" in tok:
                tok = UCN.sub(_utf8, tok)
            out.append(tok)
    return out


def main():
    data = open(sys.argv[1], "rb").read().decode("latin-1")
    for t in tokens(data):
        print(t)


if __name__ == "__main__":
    main()
