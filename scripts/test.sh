#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
#   SANITIZE=1 scripts/test.sh   the same with address and undefined-behaviour sanitizers (build-asan/)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
if [ "${SANITIZE:-0}" = 1 ]; then
  cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DST_SANITIZE=ON >/dev/null
  cmake --build build-asan -j"$(nproc)"
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  cd build-asan
else
  scripts/build.sh -DST_WERROR=ON

  cd build
fi
ctest --output-on-failure -j"$(nproc)" "$@"
