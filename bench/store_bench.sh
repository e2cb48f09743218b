#!/usr/bin/env bash
# Table-layer benchmark: a generated year table of 100 000 records (about
# 38 MB) appended with index upkeep, scanned, indexed, searched and changed,
# next to `cat`, `LC_ALL=C sort` and pgdbf on the same data (pgdbf is
# installed when missing).
#
#   bench/store_bench.sh                  builds into build/ and runs
#   BUILD_DIR=... bench/store_bench.sh    another build directory
#   RECORDS=200000 bench/store_bench.sh   another table size
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
RECORDS="${RECORDS:-100000}"

if ! command -v pgdbf >/dev/null; then
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq pgdbf >/dev/null
fi

cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DST_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j2 --target bench_store_bench >/dev/null
"$BUILD_DIR/bench_store_bench" "$RECORDS"
