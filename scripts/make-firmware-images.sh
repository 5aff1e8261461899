#!/usr/bin/env bash
# Regenerates resources/firmware/setup.bin and program.bin (deterministic).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
[ -f "$BUILD/build.ninja" ] || cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
ninja -C "$BUILD" -j"$(nproc)" kelo-make-firmware-images >/dev/null
"$BUILD/bin/kelo-make-firmware-images" resources/firmware
