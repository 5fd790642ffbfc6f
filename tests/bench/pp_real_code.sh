#!/usr/bin/env bash
# Real code through both preprocessors as the engine runs them ("zeb -P -K",
# the system compiler's macros and include directories, no hand-added -D)
# against "gcc -E -P" with the same -I: per preprocessor, the share of files
# read without error and the share whose tokens equal gcc's (comments, line
# markers and stream pragmas left out). Prints the first differing token of
# each differing file. For the built-in preprocessor it also counts the files
# whose tokens differ only in the classes its design brings (see
# pp_named_differences.py), against gcc without its "__has_*" operators.
# Usage: pp_real_code.sh <bin folder> <folder or file>... [-- -Idir -Dname ...]
#   PP_MODES="gnu" (default "gnu builtin") limits the preprocessors run.
set -u
bin="$(cd "${1:?usage: pp_real_code.sh <bin folder> <sources>... [-- -Idir ...]}" && pwd)"; shift
command -v gcc >/dev/null || { echo "SKIP: no gcc"; exit 77; }
scripts="$(cd "$(dirname "$0")/../scripts" && pwd)"
# Tokens with comments left out (the built-in preprocessor keeps them).
tokens() { python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); from pp_vs_gcc_tokens import tokens
print("\n".join(tokens(open(sys.argv[2], "rb").read().decode("latin-1"))))' "$scripts" "$1"; }
srcs=(); incs=()
while [ $# -gt 0 ]; do
    if [ "$1" = "--" ]; then shift; incs=("$@"); break; fi
    srcs+=("$1"); shift
done
# The engine puts each "-I" in front of the ones before it, gcc searches them
# in command-line order: the engine gets them reversed, so that both search
# the same folders in the same order (glibc's sysdeps folders depend on it).
zincs=(); zdirs=()
for a in "${incs[@]}"; do
    case "$a" in -I?*) zdirs=("$a" "${zdirs[@]}") ;; *) zincs+=("$a") ;; esac
done
zincs+=("${zdirs[@]}")
files=()
for s in "${srcs[@]}"; do
    if [ -d "$s" ]; then mapfile -t -O "${#files[@]}" files < <(find "$s" -maxdepth 1 -name '*.c' | sort); else files+=("$s"); fi
done
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
# Whether gcc entered a header through "#include_next" for this source: a
# header that includes one of its own name, whose text holds the directive.
include_next() {
    gcc -E -P -H "${incs[@]}" "$1" -o /dev/null 2>&1 | grep '^\.' |
        awk '{ n = length($1); b = $2; sub(".*/", "", b); if (n == pn + 1 && b == pb) print pp; pn = n; pb = b; pp = $2 }' |
        sort -u | xargs -r grep -l include_next | grep -q .
}
no_has=(-U__has_include -U__has_include_next -U__has_attribute -U__has_cpp_attribute -U__has_builtin)
for mode in ${PP_MODES:-gnu builtin}; do
    read_ok=0; same=0; total=0; named=0
    for f in "${files[@]}"; do
        total=$((total + 1))
        abs=$(realpath "$f")
        gcc -E -P "${incs[@]}" "$abs" -o "$work/gcc.i" 2>/dev/null || { total=$((total - 1)); continue; }
        opts=(-P -K -N -v"$work")
        [ "$mode" = builtin ] && opts+=(-NOGNUCPP)
        (cd "$work" && "$bin/zeb" "${opts[@]}" "${zincs[@]}" "$abs" > "$work/msg.txt" 2>&1)
        base=$(basename "${f%.*}")
        if grep -q "error while preprocessing" "$work/msg.txt" || [ ! -f "$work/$base.II" ]; then
            echo "  $mode: cannot read $f: $(grep -m1 -i 'error' "$work/msg.txt")"
            continue
        fi
        read_ok=$((read_ok + 1))
        tokens "$work/gcc.i" > "$work/a.tok"; tokens "$work/$base.II" > "$work/b.tok"
        if cmp -s "$work/a.tok" "$work/b.tok"; then
            same=$((same + 1)); named=$((named + 1))
        else
            echo "  $mode: differs $f: $(diff "$work/a.tok" "$work/b.tok" | sed -n 1,3p | tr '\n' ' ')"
            if [ "$mode" = builtin ]; then
                gcc -E -P -w "${no_has[@]}" "${incs[@]}" "$abs" -o "$work/gcc2.i" 2>/dev/null
                tokens "$work/gcc2.i" > "$work/a2.tok"
                flag=(); include_next "$abs" && flag=(--include-next)
                if python3 "$scripts/pp_named_differences.py" "${flag[@]}" "$work/a2.tok" "$work/b.tok" > "$work/named.txt"; then
                    named=$((named + 1))
                fi
                echo "    classes: $(tr '\n' ' ' < "$work/named.txt")"
            fi
        fi
        rm -f "$work/$base.II"
    done
    if [ "$mode" = builtin ]; then
        echo "$mode: $total files, read $read_ok, token-identical $same, identical but for the named classes $named"
    else
        echo "$mode: $total files, read $read_ok, token-identical $same"
    fi
done
