#!/usr/bin/env bash
# Installs what is missing, builds, and runs the structure-tree engine on the
# bundled samples (the C project in C mode, reports in out/; the small C++
# project in C++ mode, reports in out/cpp/) and the function-tree engine on
# the C project (out/ZOK.LST, the zok*.htm pages, ZOK.RTF).
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEB_SANITIZE=OFF
mkdir -p out/cpp
cd out
../build/bin/zeb -HTML -RTF -x -TAGS -G -I../samples/include ../samples/*.c
../build/bin/zok -I../samples/include -cmdline -m -c -Z -G -HTML -RTF -oZOK.LST ../samples/*.c
cd cpp
../../build/bin/zeb -C++ -HTML -x -TAGS -G -I../../samples/cpp ../../samples/cpp/*.cpp
cd ..
echo
echo "reports written to $(pwd) (C sample) and $(pwd)/cpp (C++ sample)"
ls
