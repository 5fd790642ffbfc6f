#!/usr/bin/env bash
# Installs what is missing, builds, and runs the structure-tree engine and the
# function-tree engine on the bundled sample project, writing their reports to
# out/.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEB_SANITIZE=OFF
mkdir -p out
cd out
../build/bin/zeb -C++ -HTML -RTF -x -TAGS -G -I../samples/include ../samples/*.c
../build/bin/zok -I../samples/include -cmdline -m -c -Z -G -oZOK.LST ../samples/*.c
echo
echo "reports written to $(pwd)"
ls
