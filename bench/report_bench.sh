#!/usr/bin/env bash
# Statements 1 and 5 on a generated register of 10 000 assets (computed by
# the start-up recalculation), next to a plain scan of the asset and year
# tables.
#
#   bench/report_bench.sh                 builds into build-bench/ and runs
#   BUILD_DIR=... bench/report_bench.sh   another build directory
#   ASSETS=100000 bench/report_bench.sh   another register size
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build-bench}"
ASSETS="${ASSETS:-10000}"
DIR="$(mktemp -d /tmp/st-report-bench-XXXXXX)"
trap 'rm -rf "$DIR"' EXIT

cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=Release -DST_BENCH=ON >/dev/null
cmake --build "$BUILD_DIR" -j2 --target bench_recalc_bench bench_report_bench >/dev/null
"$BUILD_DIR/bench_recalc_bench" "$ASSETS" "$DIR" >/dev/null
"$BUILD_DIR/bench_report_bench" "$DIR"
