#!/usr/bin/env bash
# Samples of two large C code bases through pp_real_code.sh (both
# preprocessors against "gcc -E -P", token-wise), each file with the include
# folders and definitions its own build gives it:
#   glibc     200 library sources (glibc-source; not the sysdeps folders, not
#             the tests), configured once for this machine. Each source is
#             read through a small wrapper that includes libc-modules.h and
#             libc-symbols.h first, as the build's "-include" options do.
#             __OPTIMIZE__ is defined as the build's -O2 defines it (glibc
#             refuses to be read without it).
#   binutils  200 sources of bfd/, binutils/ and gas/ (binutils-source),
#             configured once, with the flags the generated makefiles use.
# The sources are taken from the sorted list of those gcc itself preprocesses,
# spread evenly. Extracting and configuring take minutes the first time.
# Usage: pp_real_samples.sh <bin folder> <work folder> [glibc] [binutils]
#   PP_MODES="gnu" (default "gnu builtin") limits the preprocessors run.
set -u
bin="$(cd "${1:?usage: pp_real_samples.sh <bin folder> <work folder> [glibc] [binutils]}" && pwd)"
mkdir -p "${2:?work folder}" && work="$(cd "$2" && pwd)"; shift 2
sets=("$@"); [ ${#sets[@]} -gt 0 ] || sets=(glibc binutils)
command -v gcc >/dev/null || { echo "SKIP: no gcc"; exit 77; }
here="$(cd "$(dirname "$0")" && pwd)"
jobs=3

# Picks 200 of the files (lines "group path") listed on stdin that "prep
# group path" preprocesses, spread evenly over the sorted list.
pick() {
    local list="$1" ok="$1.ok"
    export -f prep
    # the list of files gcc reads is kept for the next run
    [ -s "$ok" ] && [ "$ok" -nt "$list" ] ||
        xargs -P"$jobs" -L1 bash -c 'prep "$1" "$2" >/dev/null 2>&1 && echo "$1 $2"' _ < "$list" | sort -k2 > "$ok"
    awk -v n="$(wc -l < "$ok")" 'BEGIN { k = 0 } { if (int((NR - 1) * 200 / n) == k) { print; k++ } }' "$ok"
}

# Runs pp_real_code.sh once per group of the picked files; prints the
# per-file lines and one total line per preprocessor.
run_groups() {
    local picked="$1" group
    for group in $(cut -d' ' -f1 "$picked" | sort -u); do
        mapfile -t files < <(awk -v g="$group" '$1 == g { print $2 }' "$picked")
        mapfile -t flags < "$(flags_file "$group")"
        nice "$here/pp_real_code.sh" "$bin" $(for f in "${files[@]}"; do source_of "$f"; done) -- "${flags[@]}"
    done | awk '/ files, read / { t[$1] += $2; r[$1] += $5; s[$1] += $7; next } { print }
        END { for (m in t) printf "%s total: %d files, read %d, token-identical %d\n", m, t[m], r[m], s[m] }'
}

glibc() {
    local tarball src build
    tarball="$(ls /usr/src/glibc/glibc-*.tar.* 2>/dev/null | head -1)"
    [ -n "$tarball" ] || { echo "NOTE: glibc-source not installed: glibc left out"; return; }
    src="$work/glibc/src"; build="$work/glibc/build"
    if [ ! -f "$build/libc-modules.h" ] || [ ! -f "$build/abi-versions.h" ]; then
        rm -rf "$work/glibc" && mkdir -p "$src" "$build"
        tar xf "$tarball" -C "$src" --strip-components=1 &&
            (cd "$build" && nice "$src/configure" --prefix=/usr --disable-werror >/dev/null 2>&1) &&
            for h in libc-modules.h abi-versions.h libc-abis.h bits/stdio_lim.h; do
                nice make -s -C "$src" objdir="$build" "$build/$h" >/dev/null 2>&1
            done
        [ -f "$build/abi-versions.h" ] || { echo "NOTE: glibc could not be configured"; return; }
    fi
    local sysdirs=() d
    for d in $(sed -n 's/^config-sysdirs = //p' "$build/config.make"); do sysdirs+=("-I$src/$d"); done
    export GL_SRC="$src" GL_BUILD="$build" GL_SYSDIRS="${sysdirs[*]}" FLAGS="$work/glibc/flags"
    mkdir -p "$FLAGS"
    flags_file() {   # the order of glibc's Makeconfig: include, objdir, sysdeps, top, libio, subdir
        [ -f "$FLAGS/$1" ] ||
            printf '%s\n' "-I$GL_SRC/include" "-I$GL_BUILD/$1" "-I$GL_BUILD" $GL_SYSDIRS "-I$GL_SRC" "-I$GL_SRC/libio" \
                "-I$GL_SRC/$1" -D__OPTIMIZE__=1 -D_LIBC_REENTRANT -DMODULE_NAME=libc -DTOP_NAMESPACE=glibc > "$FLAGS/$1"
        echo "$FLAGS/$1"
    }
    source_of() {   # the wrapper that stands for the build's -include options
        local w="$GL_BUILD/wrap/$(dirname "$1")"
        mkdir -p "$w"
        printf '#include "%s/libc-modules.h"\n#include "%s/include/libc-symbols.h"\n#include "%s/%s"\n' \
            "$GL_BUILD" "$GL_SRC" "$GL_SRC" "$1" > "$w/$(basename "$1")"
        echo "$w/$(basename "$1")"
    }
    prep() { local f; f="$(source_of "$2")"; mapfile -t fl < "$(flags_file "$1")"; gcc -E -P "${fl[@]}" "$f" -o /dev/null; }
    export -f flags_file source_of
    [ -s "$work/glibc/candidates" ] || (cd "$src" && find . -mindepth 2 -name '*.c' -not -path './sysdeps/*' -not -path './scripts/*' \
        -not -name 'tst-*' -not -name 'test-*' | sed 's|^\./||' | sort |
        awk -F/ '{ print $1, $0 }') > "$work/glibc/candidates"
    pick "$work/glibc/candidates" > "$work/glibc/picked"
    echo "glibc: $(wc -l < "$work/glibc/candidates.ok") of $(wc -l < "$work/glibc/candidates") sources preprocess; $(wc -l < "$work/glibc/picked") picked"
    run_groups "$work/glibc/picked"
}

binutils() {
    local tarball src
    tarball="$(ls /usr/src/binutils/binutils-*.tar.* 2>/dev/null | head -1)"
    [ -n "$tarball" ] || { echo "NOTE: binutils-source not installed: binutils left out"; return; }
    src="$work/binutils"
    if [ ! -f "$src/bfd/bfd.h" ] || [ ! -f "$src/gas/config.h" ] || [ ! -f "$src/binutils/config.h" ]; then
        rm -rf "$src" && mkdir -p "$src"
        tar xf "$tarball" -C "$src" --strip-components=1 &&
            (cd "$src" && nice ./configure --disable-gdb --disable-gdbserver --disable-gprofng --disable-sim \
                --disable-nls --disable-werror >/dev/null 2>&1 &&
             nice make configure-bfd configure-binutils configure-gas >/dev/null 2>&1 &&
             nice make -C bfd bfd.h bfdver.h >/dev/null 2>&1)
        [ -f "$src/bfd/bfd.h" ] || { echo "NOTE: binutils could not be configured"; return; }
    fi
    export BU_SRC="$src" FLAGS="$work/binutils-flags"
    mkdir -p "$FLAGS"
    # the makefile's preprocessor flags for one of the folder's objects, the
    # folders made absolute
    local group object
    for group in bfd:archive.lo binutils:objdump.o gas:as.o; do
        object="${group#*:}"; group="${group%%:*}"
        (cd "$src/$group" && make -n "$object" 2>/dev/null) | grep -m1 -- ' -c ' | python3 -c '
import shlex, sys, os
folder = sys.argv[1]
for w in shlex.split(sys.stdin.read()):
    if w.startswith("-I"):
        print("-I" + os.path.normpath(os.path.join(folder, w[2:])))
    elif w.startswith("-D"):
        print(w)' "$src/$group" > "$FLAGS/$group"
        [ -s "$FLAGS/$group" ] || echo "NOTE: no compile flags for $group"
    done
    flags_file() { echo "$FLAGS/$1"; }
    source_of() { echo "$BU_SRC/$1"; }
    prep() { mapfile -t fl < "$(flags_file "$1")"; [ ${#fl[@]} -gt 0 ] && gcc -E -P "${fl[@]}" "$BU_SRC/$2" -o /dev/null; }
    export -f flags_file source_of
    [ -s "$work/binutils-candidates" ] || (cd "$src" && ls bfd/*.c binutils/*.c gas/*.c | awk -F/ '{ print $1, $0 }') > "$work/binutils-candidates"
    pick "$work/binutils-candidates" > "$work/binutils-picked"
    echo "binutils: $(wc -l < "$work/binutils-candidates.ok") of $(wc -l < "$work/binutils-candidates") sources preprocess; $(wc -l < "$work/binutils-picked") picked"
    run_groups "$work/binutils-picked"
}

for s in "${sets[@]}"; do
    case "$s" in
        glibc) glibc ;;
        binutils) binutils ;;
        *) echo "unknown set $s"; exit 2 ;;
    esac
done
