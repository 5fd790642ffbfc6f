#!/bin/bash
# The source view's colouring of system headers (and of sqlite3.c when
# SQLITE3_C names it) against pygments' C++ lexer: comments, strings,
# character constants and numbers, character by character.
bin="$1"
src="$2"
python3 -c 'import pygments' 2>/dev/null || { echo "python3-pygments missing"; exit 77; }
[ -x "$bin/colour_dump" ] || { echo "colour_dump not built"; exit 77; }
files=()
for f in /usr/include/stdio.h /usr/include/stdlib.h /usr/include/string.h /usr/include/zlib.h \
         /usr/include/c++/12/bits/stl_algo.h /usr/include/c++/12/bits/basic_string.h \
         /usr/include/x86_64-linux-gnu/bits/floatn.h /usr/include/math.h /usr/include/nettle/sha2.h; do
    [ -f "$f" ] && files+=("$f")
done
[ -n "${SQLITE3_C:-}" ] && [ -f "$SQLITE3_C" ] && files+=("$SQLITE3_C")
[ ${#files[@]} -gt 0 ] || { echo "no system headers"; exit 77; }
exec python3 "$src/scripts/colour_vs_pygments.py" "$bin/colour_dump" "${MIN_AGREEMENT:-0.99}" "${files[@]}"
