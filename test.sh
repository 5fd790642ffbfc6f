#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the normal
# build and once under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"
jobs=$(nproc 2>/dev/null || echo 2)
./setup.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZEB_SANITIZE=OFF
(cd build && ctest --output-on-failure --timeout 900 -j"$jobs")
./setup.sh build-san -DCMAKE_BUILD_TYPE=Debug -DZEB_SANITIZE=ON -DZEB_BUILD_BENCHMARKS=OFF
(cd build-san && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure --timeout 900 -j"$jobs")
