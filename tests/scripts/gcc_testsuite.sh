#!/bin/bash
# GCC's preprocessor testsuite (Debian gcc-12-source: gcc.dg/cpp and
# c-c++-common/cpp): every "dg-do preprocess" case through gcpp_run
# (gcpp_tool), the built-in preprocessor (pp_cli) and gcc -E. Prints the
# token-wise agreement of both; fails only when a preprocessor crashes or
# hangs. The two folders are extracted once into the build folder (never into
# the sources). Exit 77 (skip) without gcc, python3 or the source tarball.
set -u
bin="$(cd "${1:?usage: gcc_testsuite.sh <bin folder> <tests folder>}" && pwd)"
tests="${2:?usage: gcc_testsuite.sh <bin folder> <tests folder>}"
command -v gcc >/dev/null || { echo "SKIP: no gcc"; exit 77; }
command -v python3 >/dev/null || { echo "SKIP: no python3"; exit 77; }
tarball="$(ls /usr/src/gcc-12/gcc-12*.tar.* 2>/dev/null | head -1)"
suite="$bin/../gcc-testsuite"
ts="$suite/gcc-12/gcc/testsuite"
if [ ! -d "$ts/gcc.dg/cpp" ]; then
    [ -n "$tarball" ] || { echo "SKIP: no GCC source tarball under /usr/src/gcc-12 (package gcc-12-source)"; exit 77; }
    rm -rf "$suite" && mkdir -p "$suite/gcc-12"
    tar xf "$tarball" -C "$suite/gcc-12" --strip-components=1 --wildcards \
        '*/gcc/testsuite/gcc.dg/cpp/*' '*/gcc/testsuite/c-c++-common/cpp/*' \
        || { echo "could not extract the testsuite from $tarball"; rm -rf "$suite"; exit 1; }
fi
unset DEPENDENCIES_OUTPUT SUNPRO_DEPENDENCIES CPATH C_INCLUDE_PATH CPLUS_INCLUDE_PATH
python3 "$tests/bench/pp_gcc_testsuite.py" --gcpp "$bin/gcpp_tool" "$bin/pp_cli" \
    "$ts/gcc.dg/cpp" "$ts/c-c++-common/cpp"
