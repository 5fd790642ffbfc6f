#!/usr/bin/env bash
# The DOT export of a small C++ project, plain, with file and line and with
# the members, and one with a quote in a file name, must be read by Graphviz
# without complaint. Args: bin dir, tests dir.
set -euo pipefail
bin=$(cd "$1" && pwd)
tests=$(cd "$2" && pwd)
if ! command -v dot >/dev/null; then
  echo "dot_check: graphviz is not installed" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$tests"/fixtures/stree/exports/* "$work"/
printf 'struct Pair { int a; int b; };\nstruct Holder { struct Pair p; };\n' > "$work/odd\"name.h"
cd "$work"
for option in -DOT -DOT+ -DOT'*'; do
  "$bin"/zeb "$option" -C++ -I scene.cpp >/dev/null
  dot -Tsvg ZEB.DOT -o out.svg
  grep -q 'class Polygon' out.svg || { echo "dot_check: $option: node missing in the drawing" >&2; exit 1; }
done
"$bin"/zeb -DOT+ -C++ 'odd"name.h' >/dev/null
dot -Tsvg ZEB.DOT -o out.svg
grep -q 'odd&quot;name.h' out.svg || { echo "dot_check: quoted file name lost" >&2; exit 1; }
echo "dot_check: all DOT files drawn"
