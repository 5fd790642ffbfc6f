#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: installs what is missing (Debian 12,
# as root), then configures and builds into the folder given as $1.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"

packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev
          python3 python3-dbfread libxml2-utils clang graphviz
          chromium chromium-driver python3-selenium
          universal-ctags zlib1g-dev nettle-dev liblzma-dev doxygen googletest cflow global libclang-rt-14-dev
          libfmt-dev libleveldb-dev gcc-12-source binutils-source glibc-source pahole xvfb xdotool x11-apps x11-utils fonts-dejavu-core openbox tmux vim python3-pygments)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi

build_dir=${1:-build}
shift || true
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B "$build_dir" "$@" >/dev/null
# KAL_BUILD_TARGETS names the targets to build (all when empty).
cmake --build "$build_dir" -j"$jobs" ${KAL_BUILD_TARGETS:+--target $KAL_BUILD_TARGETS}
