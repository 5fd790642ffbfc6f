#!/usr/bin/env bash
# Damaged databases of both engines read by the engines ("-g"), the
# navigators and the query libraries: see damaged_tables.py.
# Usage: damaged_tables.sh BIN_DIR TESTS_DIR
set -u
command -v python3 >/dev/null || { echo "SKIP: python3 missing"; exit 77; }
command -v ldd >/dev/null || { echo "SKIP: ldd missing"; exit 77; }
exec python3 "$(dirname "$0")/damaged_tables.py" "$1"
