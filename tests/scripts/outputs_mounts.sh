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
    for m in ro full small roomy; do umount "$work/$m" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
mkdir "$work/zeb" "$work/zok" "$work/ro" "$work/full" "$work/small" "$work/roomy"
if ! mount -t tmpfs -o size=64k tmpfs "$work/full" 2>/dev/null ||
    ! mount --bind "$work/ro" "$work/ro" 2>/dev/null ||
    ! mount -o remount,ro,bind "$work/ro" 2>/dev/null; then
    echo "SKIP: mounting is not allowed here"
    exit 77
fi
mount -t tmpfs -o size=16k tmpfs "$work/small" || exit 1
# Room for the empty tables of a database, not for its rows.
mount -t tmpfs -o size=40k tmpfs "$work/roomy" || exit 1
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
    check "$tool main list on a full disk" $? out.txt "full/main.lst" "$full_text"
    if [ -e "$work/full/main.lst" ]; then
        echo "FAIL: $tool: the main list that could not be written is left behind"; failures=$((failures + 1))
    fi
done

# A disk that fills while the run writes: a graph file, tag file, the
# database and the main list grow past the room that is free; the list beside
# them is whole and no half-written file is left: every file named as failed
# is gone, and so is every table of a database that could not be written whole.
mkdir "$work/many" && cd "$work/many" || exit 1
printf 'struct s0 { int a; };\nint f0(void) { return 0; }\n' >many.c
for i in $(seq 1 2000); do
    printf 'struct s%d { int a%d; struct s%d *next; };\nint f%d(void) { return f%d(); }\n' $i $i $((i - 1)) $i $((i - 1))
done >>many.c
for words in "-DOT$work/small/G.DOT" "-GML$work/small/G.GML" "-G$work/small/DB" "-G$work/roomy/DB" \
    "-TAGS$work/small/T.TAGS" "-o$work/small/main.lst"; do
    for tool in zeb zok; do
        rm -rf "${work:?}/small/"* "${work:?}/roomy/"* keep.lst
        keep=-okeep.lst
        [ "${words#-o}" != "$words" ] && keep=
        timeout 60 "$bin/$tool" $keep "$words" many.c >out.txt 2>&1
        check "$tool $words (the disk fills)" $? out.txt "$work/[a-z]*/" "$full_text"
        sed -n 's/^error writing \(.*\): .*/\1/p; s/^error: cannot create database file \(.*\): .*/\1/p' out.txt |
            while read -r name; do
                [ -e "$name" ] && echo "FAIL: $tool $words: the failed $name is left behind"
            done | grep . && failures=$((failures + 1))
        left=$(ls "$work/small" "$work/roomy" | grep -c '\.DBF$')
        if [ "$left" -ne 0 ]; then
            echo "FAIL: $tool $words: $left tables of the failed database left"; failures=$((failures + 1))
        fi
    done
done

if [ $failures -ne 0 ]; then
    echo "$failures failures"
    exit 1
fi
echo "outputs on a read-only, a full and a filling disk were named and ended the run with 1"
