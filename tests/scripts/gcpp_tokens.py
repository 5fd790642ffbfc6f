#!/usr/bin/env python3
"""Prints the C tokens of a preprocessed file, one per line: lines that
begin with '#' (line markers, analyser pragmas, passed-through directives)
are dropped, white space is ignored."""
import re
import sys

PUNCT = sorted("""%:%: ... <<= >>= -> ++ -- << >> <= >= == != && || *= /= %= += -= &= ^= |= ## <: :> <% %> %:
[ ] ( ) { } . & * + - ~ ! / % < > ^ | ? : ; = , # @ $ \\ `""".split(), key=len, reverse=True)
TOKEN = re.compile(
    r"""(?P<str>[LuU8]*"(?:\\.|[^"\\\n])*"?)|(?P<chr>[LuU8]*'(?:\\.|[^'\\\n])*'?)|"""
    r"""(?P<num>\.?[0-9](?:[eEpP][+-]|[0-9A-Za-z_.])*)|(?P<id>[A-Za-z_$\x80-\xff][A-Za-z0-9_$\x80-\xff]*)|"""
    r"""(?P<punct>""" + "|".join(re.escape(p) for p in PUNCT) + r""")|(?P<other>\S)""")


def tokens(text):
    out = []
    for line in text.split("\n"):
        if line.lstrip().startswith("#"):
            continue
        for m in TOKEN.finditer(line):
            out.append(m.group(0))
    return out


def main():
    data = open(sys.argv[1], "rb").read().decode("latin-1")
    for t in tokens(data):
        print(t)


if __name__ == "__main__":
    main()
