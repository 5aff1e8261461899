#!/usr/bin/env bash
# The in-process tests (label `unit`: the runtime's threads, the hand-offs
# to the main thread, the emulator's mutex) built with ThreadSanitizer.
#
#   tsan-tests.sh [BUILD_DIR]   (default build-tsan)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build-tsan}
# Line tables are all a race report needs (its stacks); full -g makes
# compiling and linking slower.
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG=-g1 -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DKELO_SANITIZE_THREAD=ON >/dev/null
cmake --build "$BUILD" -j "${KELO_LANE_JOBS:-2}" --target unit_tests
# (grep reads all of ldd's output: with -q it can stop at the match, and
# ldd, still writing, dies of the closed pipe, which pipefail makes a miss.)
if ! ldd "$BUILD/bin/sim_tests" | grep 'libtsan\.so' >/dev/null; then
  echo "$BUILD/bin/sim_tests is not built with ThreadSanitizer" >&2
  exit 1
fi

export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
ctest --test-dir "$BUILD" -L unit --no-tests=error --output-on-failure -j2 --timeout 900
