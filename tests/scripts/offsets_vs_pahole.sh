#!/bin/bash
# The byte-offset program against the compiler on real headers: zeb writes
# ZEB_OFFS.C for single types of the preprocessed glibc headers ("-O"), for
# every structure and union of them ("-O+"), and for the types of liblzma's
# main header ("-O@" with a list); each program must compile with
# "-Wall -Werror" as C and as C++ (from the headers preprocessed in that
# language), run, and print the offsets, member sizes and total sizes that
# pahole reads from the "-g" program itself. Skipped (77) without gcc, g++, pahole or python3.
# usage: offsets_vs_pahole.sh BIN_DIR TESTS_DIR
set -u
bin=$(cd "$1" && pwd)
tests=$(cd "$2" && pwd)
for tool in gcc g++ pahole python3; do
    command -v "$tool" >/dev/null 2>&1 || { echo "SKIPPED: $tool not found"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# $1: label; $2: the includes of the program; the rest: zeb's options. Each
# language preprocesses the includes itself (C and C++ headers differ, for
# example glibc's transparent unions), zeb reads that text, and the program
# is compiled in the same language.
check() {
    local label=$1 includes=$2
    shift 2
    for lang in c c++; do
        local dir="$work/$label/$lang"
        mkdir -p "$dir"
        printf '%s\n' "$includes" >"$dir/types.h"
        if ! gcc -x"$lang" -E "$dir/types.h" >"$dir/types.i" 2>"$dir/cpp.txt"; then
            echo "FAILED $label ($lang): gcc -E"; head "$dir/cpp.txt"; status=1; continue
        fi
        if ! (cd "$dir" && "$bin/zeb" -N "$@" types.i >zeb.out 2>&1); then
            echo "FAILED $label ($lang): zeb run"; cat "$dir/zeb.out"; status=1; continue
        fi
        printf '#include "types.h"\n#include "ZEB_OFFS.C"\n' >"$dir/prog.c"
        if ! (cd "$dir" && gcc -x"$lang" -Wall -Werror -g -fno-eliminate-unused-debug-types \
                -o prog prog.c 2>gcc.txt); then
            echo "FAILED $label: does not compile as $lang"; head -20 "$dir/gcc.txt"; status=1; continue
        fi
        (cd "$dir" && ./prog >out.txt) || { echo "FAILED $label ($lang): program run"; status=1; continue; }
        echo "$label ($lang):"
        python3 "$tests/scripts/offsets_vs_pahole.py" "$dir/out.txt" "$dir/prog" || status=1
    done
}

# _GNU_SOURCE: g++ defines it itself; C gets it too.
glibc='#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <elf.h>
#include <netinet/ip.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <netinet/in.h>'
for type in Elf64_Ehdr "struct iphdr" "struct cmsghdr" "struct stat" "struct tm" "struct sockaddr_in"; do
    check "O_${type// /_}" "$glibc" "-O$type"
done
check "O_plus_glibc" "$glibc" "-O+"

# A real project's main header: every structure and union that liblzma's
# headers define (names from zeb's item table), through a list file.
if [ -f /usr/include/lzma.h ]; then
    printf '#include <lzma.h>\n' >"$work/lzma.c"
    gcc -E "$work/lzma.c" >"$work/lzma.i" || { echo "FAILED: gcc -E lzma"; exit 1; }
    mkdir -p "$work/items"
    (cd "$work/items" && "$bin/zeb" -N -e "$work/lzma.i" >/dev/null 2>&1)
    awk -F'\t' 'NR > 1 && $2 ~ /\/lzma/ && $1 !~ / NONAME_/ && $1 !~ /^enum /' "$work/items/ZEBITEMS.TXT" \
        | cut -f1 >"$work/lzma.lst"
    echo "liblzma types: $(wc -l <"$work/lzma.lst")"
    check "O_list_lzma" '#include <lzma.h>' "-O@$work/lzma.lst"
else
    echo "liblzma headers missing (liblzma-dev): the list check is left out"
fi
exit $status
