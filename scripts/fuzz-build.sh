#!/usr/bin/env bash
# Builds the libFuzzer targets with clang into $BUILD/bin (a separate CMake
# tree, $BUILD-fuzz, because the main build uses the system compiler).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
JOBS=${JOBS:-$(nproc)}
cmake -S fuzz -B "$BUILD-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++-16 -DKELO_BIN_DIR="$(pwd)/$BUILD/bin" >/dev/null
cmake --build "$BUILD-fuzz" -j "$JOBS"
