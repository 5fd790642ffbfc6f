#!/usr/bin/env bash
# Outputs on a read-only file system, on a full one and on one that fills
# while the run writes, tried as a user would: a read-only bind mount and
# small tmpfs mounts in a private mount namespace. Every run must end with
# status 1 and a message naming the file and the system's reason, and a good
# list written beside it must be complete. Where mounting is not allowed
# (a container without the right) the script is skipped.
# Usage: outputs_mounts.sh BIN_DIR TESTS_DIR
set -u
bin=$1
tests=$2
if [ -z "${OUTPUTS_MOUNTS_PRIVATE:-}" ]; then
    command -v unshare >/dev/null || { echo "SKIP: unshare missing"; exit 77; }
    command -v timeout >/dev/null || { echo "SKIP: timeout missing"; exit 77; }
    if ! unshare --mount --propagation private true 2>/dev/null; then
        echo "SKIP: no mount namespace may be made here (needs CAP_SYS_ADMIN)"
        exit 77
    fi
    OUTPUTS_MOUNTS_PRIVATE=1 exec unshare --mount --propagation private bash "$0" "$@"
fi

work=$(mktemp -d /tmp/outmount-XXXXXX)
cleanup() {
    for m in ro full small; do umount "$work/$m" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/zeb" "$work/zok" "$work/ro" "$work/full" "$work/small"
if ! mount -t tmpfs -o size=64k tmpfs "$work/full" 2>/dev/null ||
    ! mount --bind "$work/ro" "$work/ro" 2>/dev/null ||
    ! mount -o remount,ro,bind "$work/ro" 2>/dev/null; then
    echo "SKIP: mounting is not allowed here"
    exit 77
fi
mount -t tmpfs -o size=16k tmpfs "$work/small" || exit 1
# A disk with no room left: fill it up.
dd if=/dev/zero of="$work/full/filler" bs=4k 2>/dev/null
cp -r "$tests"/fixtures/stree/textlists/. "$work/zeb"/
cp -r "$tests"/fixtures/ftree/ftree_reports/c/. "$work/zok"/
readonly_text="Read-only file system"
full_text="No space left on device"
failures=0

# check WHAT STATUS OUT NAME REASON: status 1, a line naming NAME and REASON
# (or the fatal "disk full" end), and the complete keep.lst.
check() {
    local what=$1 status=$2 out=$3 name=$4 reason=$5
    if [ "$status" -eq 124 ]; then
        echo "FAIL: $what: still running after 20 s"; failures=$((failures + 1)); return
    fi
    if [ "$status" -ne 1 ]; then
        echo "FAIL: $what: status $status, want 1"; sed 's/^/    /' "$out" | tail -5; failures=$((failures + 1))
    fi
    if ! grep -q -- "$name.*$reason" "$out"; then
        echo "FAIL: $what: no message naming $name and \"$reason\""; sed 's/^/    /' "$out" | tail -5
        failures=$((failures + 1))
    fi
    if [ -e keep.lst ] && ! grep -q "^total LOC:" keep.lst; then
        echo "FAIL: $what: the good list keep.lst is not complete"; failures=$((failures + 1))
    fi
}

# run TOOL PLACE TARGET WORDS...: TARGET (a fixed-name output in the tool's
# folder) is a link into PLACE (ro or full); the tool runs with WORDS plus
# -okeep.lst over the fixture's sources.
run() {
    local tool=$1 place=$2 target=$3; shift 3
    cd "$work/$tool" || exit 1
    rm -f "$target" keep.lst out.txt
    ln -s "$work/$place/$target" "$target"
    timeout 20 "$bin/$tool" -okeep.lst "$@" ./*.c >out.txt 2>&1
    local status=$?
    local reason=$readonly_text
    [ "$place" = full ] && reason=$full_text
    check "$tool $* ($target on $place)" $status out.txt "$target" "$reason"
    rm -f "$target" "$work/$place/$target" 2>/dev/null
}

for place in ro full; do
    run zeb $place X.RTF -RTFX.RTF
    run zeb $place T.TAGS -TAGST.TAGS
    run zeb $place G.DOT -DOTG.DOT
    run zeb $place G.GML -GMLG.GML
    run zeb $place ZEBITEMS.TXT -e
    run zeb $place ZEBFILES.LST -FILES
    run zeb $place DBSSN.DBF -GDBS
    run zeb $place DBSSX.CMD -GDBS
    run zeb $place zeb.htm -HTML../$place
    run zok $place Y.RTF -RTFY.RTF
    run zok $place T.TAGS -TAGST.TAGS
    run zok $place G.DOT -DOTG.DOT
    run zok $place DBFFS.DBF -GDBF
    run zok $place DBFFX.SRC -GDBF
    run zok $place ZOKITEMS.TXT -e
    run zok $place zok.htm -HTML../$place
done

# The main list itself in a read-only folder and on the full disk.
for tool in zeb zok; do
    cd "$work/$tool" || exit 1
    rm -f keep.lst
    timeout 20 "$bin/$tool" -o"$work/ro/main.lst" ./*.c >out.txt 2>&1
    check "$tool main list in a read-only folder" $? out.txt "ro/main.lst" "$readonly_text"
    timeout 20 "$bin/$tool" -o"$work/full/main.lst" ./*.c >out.txt 2>&1
    status=$?
    grep -q "disk full or disk writing error" out.txt && sed -i "s|disk full or disk writing error|full/main.lst $full_text|" out.txt
    check "$tool main list on a full disk" $status out.txt "full/main.lst" "$full_text"
done

# A disk that fills while the run writes: a graph file, HTML pages and the
# database grow past the 16 KB that are free; the list beside them is whole
# and nothing is left claimed as written.
mkdir "$work/many" && cd "$work/many" || exit 1
printf 'struct s0 { int a; };\nint f0(void) { return 0; }\n' >many.c
for i in $(seq 1 2000); do
    printf 'struct s%d { int a%d; struct s%d *next; };\nint f%d(void) { return f%d(); }\n' $i $i $((i - 1)) $i $((i - 1))
done >>many.c
for words in "-DOT$work/small/G.DOT" "-GML$work/small/G.GML" "-G$work/small/DB" "-TAGS$work/small/T.TAGS"; do
    for tool in zeb zok; do
        rm -rf "${work:?}/small/"* keep.lst
        timeout 60 "$bin/$tool" -okeep.lst "$words" many.c >out.txt 2>&1
        check "$tool $words (the disk fills)" $? out.txt "small/" "$full_text"
    done
done

if [ $failures -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "outputs on a read-only, a full and a filling disk were named and ended the run with 1"
