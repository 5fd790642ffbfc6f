#!/bin/bash
# Real input: the output of "gcc -E -P" for a set of system headers is read by
# the engine, and every structure, union and enumeration with a body that
# clang's AST holds must be in the model with its members in order.
# Then three C++ libraries (googletest's, fmt's and leveldb's headers), read
# with "-C++" and "-I", raw and with "-P": classes, structures, unions and
# enumerations with a body, their data members in order and their bases with
# access, against clang's AST of the same headers; every difference must fall
# into a named class.
# Usage: model_vs_clang.sh BINDIR [TESTSDIR]
set -u
bin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/model_vs_clang.inc"
gtest_include=/usr/src/googletest/googletest/include
fmt_include=/usr/include/fmt
leveldb_include=/usr/include/leveldb
for d in "$gtest_include/gtest" "$fmt_include" "$leveldb_include"; do
    [ -d "$d" ] || { echo "$d missing (googletest, libfmt-dev, libleveldb-dev): skipped"; exit 77; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

headers="elf.h netinet/ip.h stdio.h sys/stat.h pthread.h signal.h time.h sys/socket.h
netinet/in.h dirent.h termios.h link.h stdlib.h sys/ipc.h sys/resource.h sys/utsname.h
netinet/tcp.h net/if.h sys/wait.h sched.h sys/user.h sys/procfs.h ucontext.h sys/epoll.h
regex.h glob.h wchar.h netdb.h utmp.h sys/statvfs.h linux/perf_event.h linux/netlink.h
linux/input.h sys/inotify.h"
names=""
for h in $headers; do
    name="$(echo "$h" | tr '/.' '__')"
    printf '#include <%s>\n' "$h" | gcc -E -P -x c - -o "$work/$name.c" 2>/dev/null || continue
    # gcc's output may carry attributes clang does not accept; the AST is
    # dumped all the same.
    clang -Xclang -ast-dump=json -fsyntax-only -w "$work/$name.c" > "$work/$name.json" 2>/dev/null
    [ -s "$work/$name.json" ] || { echo "clang gave no AST for $h"; exit 1; }
    "$tool" "$work/$name.c" "$work/$name.records" >/dev/null 2>&1
    [ -s "$work/$name.records" ] || { echo "no model records for $h"; cat "$work/$name.records.messages"; exit 1; }
    names="$names $name"
done
python3 "$here/model_vs_clang.py" "$work" $names
status=$?

# C++: NAME, the include directory for "-I", the library's header directory,
# its namespace, the headers.
cpp_case() {
    local name="$1" include="$2" root="$3" namespace="$4"
    shift 4
    for h in "$@"; do printf '#include <%s>\n' "$h"; done > "$work/$name.cpp"
    # only the library's own declarations: the standard library would make
    # the dump some hundred megabytes
    clang -x c++ -std=c++17 -w -I"$include" -Xclang -ast-dump=json \
        -Xclang -ast-dump-filter="$namespace::" -fsyntax-only "$work/$name.cpp" > "$work/$name.json" 2>/dev/null
    [ -s "$work/$name.json" ] || { echo "clang gave no AST for $name"; return 1; }
    clang -x c++ -std=c++17 -w -I"$include" -E "$work/$name.cpp" > "$work/$name.i" 2>/dev/null
    # read raw, and through the GNU-derived preprocessor ("-P": the system
    # compiler's macros and include folders, only the compiled branches)
    local status=0 mode records
    for mode in raw -P; do
        records="$work/$name.records"
        [ "$mode" = -P ] && records="$work/$name.preprocessed.records"
        "$tool" "$work/$name.cpp" "$records" -C++ "-I$include" ${mode#raw} >/dev/null 2>&1
        [ -s "$records" ] || { echo "no model records for $name ($mode)"; return 1; }
        python3 "$here/model_vs_clang_cpp.py" "$work/$name.json" "$records" "$root" \
            "$work/$name.i" "$namespace" || status=1
    done
    return $status
}
cpp_case gtest "$gtest_include" "$gtest_include" testing gtest/gtest.h gtest/gtest-spi.h || status=1
# -I names a folder that holds fmt only, so the engine follows no other
# header of /usr/include
mkdir -p "$work/fmtinc"
ln -s "$fmt_include" "$work/fmtinc/fmt"
cpp_case fmt "$work/fmtinc" "$fmt_include" fmt fmt/format.h fmt/chrono.h fmt/ranges.h fmt/os.h \
    fmt/args.h fmt/color.h fmt/printf.h fmt/xchar.h fmt/compile.h fmt/ostream.h fmt/std.h || status=1
mkdir -p "$work/leveldbinc"
ln -s "$leveldb_include" "$work/leveldbinc/leveldb"
cpp_case leveldb "$work/leveldbinc" "$leveldb_include" leveldb $(cd "$leveldb_include" &&
    ls *.h | grep -v '^c\.h$' | sed 's|^|leveldb/|') || status=1
exit $status
