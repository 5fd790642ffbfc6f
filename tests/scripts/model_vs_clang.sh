#!/bin/bash
# Real input: the output of "gcc -E -P" for a set of system headers is read by
# the engine, and every structure, union and enumeration with a body that
# clang's AST holds must be in the model with its members in order.
# Usage: model_vs_clang.sh BINDIR [TESTSDIR]
set -u
bin="$1"
here="$(cd "$(dirname "$0")" && pwd)"
tool="$bin/model_records"
if ! command -v gcc >/dev/null || ! command -v clang >/dev/null; then
    echo "gcc or clang not installed: skipped"
    exit 77
fi
[ -x "$tool" ] || { echo "missing $tool"; exit 1; }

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
