#!/usr/bin/env bash
# The controller emulator: speed of an in-process DfuSe download.
set -euo pipefail
BUILD=${BUILD:-build}
ninja -C "$BUILD" -j"$(nproc)" sim_bench >/dev/null
"$BUILD/bin/sim_bench"
