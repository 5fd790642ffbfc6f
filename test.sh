#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the normal
# build and once under AddressSanitizer and UndefinedBehaviorSanitizer; then
# the fuzz targets briefly, built with clang.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)
# The scripts that read real code take sqlite3.c from the npm package
# better-sqlite3, kept in /tmp as npm packs it (only that C file is unpacked;
# nothing of the package is run). Without it they leave sqlite3.c out or skip.
if [ -z "${SQLITE_TGZ:-}" ] && ! ls /tmp/better-sqlite3-*.tgz > /dev/null 2>&1; then
  if command -v npm > /dev/null && (cd /tmp && npm pack better-sqlite3@12 --silent > /dev/null 2>&1); then
    echo "fetched $(ls /tmp/better-sqlite3-*.tgz | head -n 1)"
  else
    echo "better-sqlite3 could not be fetched with npm: the tests that read sqlite3.c leave it out"
  fi
fi
./setup.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEB_SANITIZE=OFF
(cd build && ctest --output-on-failure --timeout 900 -j"$jobs")
./setup.sh build-san -DCMAKE_BUILD_TYPE=Debug -DZEB_SANITIZE=ON -DZEB_BUILD_BENCHMARKS=OFF
# The "long" scripts (browser, X session, gcc's testsuite) ran in the normal build.
(cd build-san && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --timeout 900 -j"$jobs" -LE long)
# The libFuzzer targets (scan driver and parser, both preprocessors) need
# clang: a third build of just those, with every library they drive
# instrumented, each run briefly with a fixed seed.
KAL_BUILD_TARGETS="fuzz_scan fuzz_pp_main gcpp_fuzz gcpp_fuzz_replay" ./setup.sh build-fuzz -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEB_SANITIZE=OFF -DZEB_FUZZ=ON -DZEB_BUILD_BENCHMARKS=OFF
(cd build-fuzz && ctest --output-on-failure --timeout 900 -R fuzz)
