#!/usr/bin/env bash
# The system tests of the real libusb and libserialport bindings (label
# `bindings`: our probes and kelo-sim under umockdev) built with
# AddressSanitizer and UndefinedBehaviorSanitizer.
#
#   asan-system-tests.sh [BUILD_DIR]   (default build-asan)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build-asan}
targets=(dfu_system_tests kelo_sim_system_tests kelo_sim_testbed_tests status_reset_probe)
source scripts/ci/asan-tree.sh
cmake -S . -B "$BUILD" -G Ninja "${ASAN_TREE_CONFIGURATION[@]}" >/dev/null
cmake --build "$BUILD" -j "${KELO_LANE_JOBS:-2}" --target "${targets[@]}"

# The tests start the programs of $BUILD/bin; each must carry ASan, or the
# stage would pass over unsanitized code.
for program in kelo-sim dfu_probe status_reset_probe kelo_sim_backend_probe; do
  # (grep reads all of ldd's output: with -q, ldd could die of a closed pipe.)
  if ! ldd "$BUILD/bin/$program" | grep 'libasan\.so' >/dev/null; then
    echo "$BUILD/bin/$program is not built with AddressSanitizer" >&2
    exit 1
  fi
done

# umockdev's preload comes before ASan's runtime in the library order, which
# ASan accepts without its link-order check. GLib keeps caches for the life
# of the process: leaks are checked by the in-process stage.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:verify_asan_link_order=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$BUILD" -L bindings --no-tests=error --output-on-failure -j2 --timeout 600
