#!/bin/bash
# Class metrics and relationship list of "zeb -C++ -b -oom" over the raw
# headers of googletest and fmt (Debian's googletest and libfmt-dev) against
# clang's AST of the same headers: NOA, NOC, DOI, NOM and NOD of every class
# clang defines once, and the superclass lines against the model's bases.
# Every difference must fall into a named cause (oom_vs_clang.py).
# Usage: oom_vs_clang.sh BINDIR [TESTSDIR]
set -u
bin="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
command -v clang >/dev/null || { echo "clang not installed: skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 not installed: skipped"; exit 77; }
gtest_include=/usr/src/googletest/googletest/include
fmt_include=/usr/include/fmt
for d in "$gtest_include/gtest" "$fmt_include"; do
    [ -d "$d" ] || { echo "$d missing (googletest, libfmt-dev): skipped"; exit 77; }
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

# NAME, the include directory for "-I", the namespace, the headers.
check() {
    local name="$1" include="$2" namespace="$3"
    shift 3
    mkdir -p "$work/$name"
    for h in "$@"; do printf '#include <%s>\n' "$h"; done > "$work/$name/all.cpp"
    clang -x c++ -std=c++17 -w -I"$include" -Xclang -ast-dump=json \
        -Xclang -ast-dump-filter="$namespace::" -fsyntax-only "$work/$name/all.cpp" > "$work/$name/ast.json" 2>/dev/null
    [ -s "$work/$name/ast.json" ] || { echo "clang gave no AST for $name"; status=1; return; }
    (cd "$work/$name" && "$bin/zeb" -C++ -b -oom -W0 "-I$include" all.cpp >zeb.out 2>&1) || {
        echo "zeb failed on $name"; cat "$work/$name/zeb.out"; status=1; return; }
    "$bin/model_records" "$work/$name/all.cpp" "$work/$name/records" -C++ "-I$include" >/dev/null 2>&1
    echo "$name:"
    python3 "$here/oom_vs_clang.py" "$work/$name/ast.json" "$work/$name/ZEBOOM.TXT" \
        "$work/$name/ZEB.LST" "$work/$name/records" || status=1
}
check gtest "$gtest_include" testing gtest/gtest.h gtest/gtest-spi.h
mkdir -p "$work/fmtinc"
ln -s "$fmt_include" "$work/fmtinc/fmt"
check fmt "$work/fmtinc" fmt fmt/format.h fmt/chrono.h fmt/ranges.h fmt/os.h fmt/args.h \
    fmt/color.h fmt/printf.h fmt/xchar.h fmt/compile.h fmt/ostream.h fmt/std.h
exit $status
