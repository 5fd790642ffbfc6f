#!/usr/bin/env bash
# A function database whose record-number fields hold values no table can
# have (-1, 0, -9999, one beyond the count): "zok -g" must end with 1 and a
# database message, never with a signal or a huge allocation.
# Usage: damaged_ftree_db.sh BIN_DIR TESTS_DIR
set -u
bin=$1
tests=$2
command -v python3 >/dev/null || { echo "python3 missing"; exit 77; }
work=$(mktemp -d /tmp/damagedfdb-XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -r "$tests"/fixtures/ftree/ftree_reports/c/. "$work"/
cd "$work" || exit 1
"$bin/zok" -GDB *.c >/dev/null 2>&1
[ -f DBFS.DBF ] || { echo "zok -G wrote no database"; exit 1; }
mkdir good && cp DBF?.DBF DBFX.* good/
failures=0
# set TABLE FIELD VALUE: every record's FIELD of TABLE holds VALUE.
set_field() {
    python3 - "$1" "$2" "$3" <<'PY'
import struct, sys
path, field, value = sys.argv[1], sys.argv[2].encode(), sys.argv[3]
data = bytearray(open(path, 'rb').read())
count, header, size = struct.unpack('<IHH', data[4:12])
offset, at = 1, 32
while data[at] != 0x0D:
    name = bytes(data[at:at + 11]).split(b'\0')[0]
    width = data[at + 16]
    if name == field:
        text = value.rjust(width).encode()[:width]
        for r in range(count):
            start = header + r * size + offset
            data[start:start + width] = text
    offset += width
    at += 32
open(path, 'wb').write(data)
PY
}
for case in "S ID_D -1" "S ID_D 0" "S ID_D -9999" "S ID_D 99999" "E ID_D -1" "E ID_S -9999" \
            "D ID_SRC -1" "D ID_N -9999"; do
    set -- $case
    cp good/* .
    set_field "DBF$1.DBF" "$2" "$3"
    timeout 30 "$bin/zok" -gDB >out.txt 2>&1
    status=$?
    if [ $status -ne 1 ] || ! grep -qi "database" out.txt; then
        echo "FAIL: $case: status $status"; tail -3 out.txt; failures=$((failures + 1))
    fi
done
[ $failures -eq 0 ] || exit 1
echo "every damaged record number ended the run with 1 and a database message"
