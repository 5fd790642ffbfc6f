#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the normal
# build and once under AddressSanitizer and UndefinedBehaviorSanitizer; then
# the fuzz targets briefly, built with clang.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)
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
