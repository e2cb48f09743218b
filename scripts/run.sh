#!/usr/bin/env bash
# Installs what is missing, builds, and starts the register on a demo data directory.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh
DEMO=${DEMO_DIR:-demo}
[ -d "$DEMO" ] || ./build/st demo "$DEMO"
cd "$DEMO" && exec ../build/st "$@"
