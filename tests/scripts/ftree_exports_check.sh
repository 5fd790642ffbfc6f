#!/bin/bash
# The function tree's graph and tag files read by independent tools: the DOT
# file drawn by Graphviz, the GML file read by networkx (or a small reader
# when networkx is missing) with the same nodes and edges as the DOT file,
# the TAGS lines against universal-ctags (--kinds-C=f) and the CTAGS file
# looked up with readtags, each pattern finding its definition line.
# Usage: ftree_exports_check.sh BINDIR TESTSDIR; exit 77 when a tool is missing.
set -u
bin="$1"
tests="$2"
here="$(cd "$(dirname "$0")" && pwd)"
for tool in dot ctags readtags python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool not installed"; exit 77; }
done
ctags --version 2>/dev/null | grep -q "Universal Ctags" || { echo "SKIP: ctags is not universal-ctags"; exit 77; }
exec python3 "$here/ftree_exports_check.py" "$bin" "$tests"
