#!/usr/bin/env bash
# zeb and zok on the Linux 6.1 kernel sources (Debian linux-source-6.1) on
# one core, against universal-ctags -R over the same folders in the same run:
# wall time, peak memory and the ratio to ctags. First the fs/ and kernel/
# folders alone, then the whole tree (every .c file, include directories
# include, arch/x86/include and their uapi folders).
# Usage: linux_tree.sh [BINDIR] [quick|whole|both] [SOURCE_DIR]
#   SOURCE_DIR: an unpacked tree (default: the tarball under /usr/src is
#   unpacked into a temporary folder under /tmp).
#   LIMIT (environment): seconds a run may take before it is stopped and
#   reported as unfinished (default 3600). CORE (environment): the core the
#   runs are bound to (default 0).
set -u
bin=$(realpath "${1:-build/bin}")
which=${2:-both}
given=${3:-}
for tool in zeb zok; do
    [ -x "$bin/$tool" ] || { echo "missing $bin/$tool"; exit 1; }
done
command -v ctags >/dev/null || { echo "SKIP: ctags (universal-ctags) not installed"; exit 77; }
command -v taskset >/dev/null || { echo "SKIP: taskset not installed"; exit 77; }
[ -x /usr/bin/time ] || { echo "SKIP: /usr/bin/time not installed"; exit 77; }
work=$(mktemp -d /tmp/linux_tree.XXXXXX); trap 'rm -rf "$work"' EXIT
if [ -n "$given" ]; then
    src=$(realpath "$given")
else
    tarball=$(ls -d /usr/src/linux-source-6.1*.tar.* 2>/dev/null | head -n 1)
    if [ -z "$tarball" ]; then
        src=$(ls -d /usr/src/linux-source-6.1*/ 2>/dev/null | head -n 1)
        [ -n "$src" ] || { echo "SKIP: linux-source-6.1 not installed (apt-get install linux-source-6.1)"; exit 77; }
    else
        echo "unpacking $tarball"
        tar -xf "$tarball" -C "$work" || { echo "cannot unpack $tarball"; exit 1; }
        src=$(ls -d "$work"/linux-source-6.1*/ | head -n 1)
    fi
fi
src=${src%/}
[ -d "$src/include" ] || { echo "no kernel tree at $src"; exit 1; }
incs=(-I"$src/include" -I"$src/arch/x86/include" -I"$src/include/uapi" -I"$src/arch/x86/include/uapi")

# measure LABEL DIR COMMAND...: runs on one core in DIR, prints wall seconds
# and peak memory, and leaves the seconds in $secs.
secs=0
measure() {
    local label=$1 dir=$2; shift 2
    local t0 t1 peak
    mkdir -p "$dir"
    t0=$(date +%s%N)
    (cd "$dir" && /usr/bin/time -f '%M' -o "$work/peak" timeout "${LIMIT:-3600}" taskset -c "${CORE:-0}" "$@" \
        >"$work/$label.out" 2>&1)
    local rc=$?
    t1=$(date +%s%N)
    peak=$(tail -n 1 "$work/peak")
    secs=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", (b - a) / 1e9 }')
    [[ $peak =~ ^[0-9]+$ ]] || peak=0
    printf '  %-6s %8ss  peak %6d MB  exit %d' "$label" "$secs" $((peak / 1024)) "$rc"
    [ "$rc" -eq 124 ] && printf '  (stopped after %s s, unfinished)' "${LIMIT:-3600}"
    printf '\n'
}
# One comparison over a list of folders of the tree.
compare() {
    local title=$1; shift
    local dirs=("$@") files
    files="$work/files.lst"
    (cd "$src" && find "${dirs[@]}" -name '*.c' -type f | sort) | sed "s|^|$src/|" >"$files"
    echo "$title: $(wc -l <"$files") .c files"
    measure ctags "$work/ctags" ctags -R -o "$work/ctags/tags" "${dirs[@]/#/$src/}"
    local ctags_s=$secs
    measure zeb "$work/zeb" "$bin/zeb" -N -W0 "${incs[@]}" "@$files"
    local zeb_s=$secs
    measure zok "$work/zok" "$bin/zok" -N -W0 "${incs[@]}" "@$files"
    local zok_s=$secs
    awk -v c="$ctags_s" -v e="$zeb_s" -v o="$zok_s" \
        'BEGIN { if (c > 0) printf "  ratio to ctags: zeb %.2f, zok %.2f\n", e / c, o / c }'
}
case $which in
quick) compare "fs/ and kernel/" fs kernel ;;
whole) compare "whole tree" . ;;
both) compare "fs/ and kernel/" fs kernel; compare "whole tree" . ;;
*) echo "usage: linux_tree.sh [BINDIR] [quick|whole|both] [SOURCE_DIR]"; exit 1 ;;
esac
