#!/bin/bash
# Token oracle of the built-in preprocessor: the stream's tokens (markers,
# pragmas and comments dropped, spacing ignored) must equal those of
# "gcc -E -undef -nostdinc -U__STDC__ -trigraphs" with the same -I/-D, on the
# stream fixtures, and "zeb -P -NOGNUCPP" and "zeb -P" must write the same
# hierarchy as zeb over gcc's output. Also prints the agreement over the headers directly under
# /usr/include (a figure, not a gate). Skips (77) without gcc or python3.
set -u
bin="${1:?usage: pp_vs_gcc.sh <bin folder> <tests folder>}"
tests="${2:-$(dirname "$0")/..}"
command -v gcc >/dev/null || { echo "SKIP: no gcc"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: no python3"; exit 77; }
[ -x "$bin/pp_cli" ] || { echo "no program $bin/pp_cli"; exit 1; }
bin="$(cd "$bin" && pwd)"
exec python3 "$tests/scripts/pp_vs_gcc.py" "$bin/pp_cli" "$tests" "${3:-fixtures}"
