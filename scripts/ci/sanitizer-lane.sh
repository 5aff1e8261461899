#!/usr/bin/env bash
# One of CI's sanitized lanes, its stages one after another (the first
# failure ends the lane). They compute while the test suites mostly wait,
# so CI runs both lanes beside the suites:
#   sanitizer-lane.sh asan   the in-process tests (label `unit`) with
#                            AddressSanitizer + UndefinedBehaviorSanitizer,
#                            and beside them the system tests of the real
#                            libusb and libserialport bindings in the same tree
#   sanitizer-lane.sh tsan   the in-process tests with ThreadSanitizer
# Needs CI_STARTED and CI_STAGE_TABLE (scripts/ci/stage.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/ci/stage.sh

source scripts/ci/asan-tree.sh
# Two lanes compile side by side: each takes half the cores (at least two),
# which also bounds the memory of the sanitized compilers running at once.
KELO_LANE_JOBS=$(($(nproc) / 2 > 2 ? $(nproc) / 2 : 2))
export KELO_LANE_JOBS

sanitized_unit_tests() {
  local tree=$1
  shift
  cmake -S . -B "$tree" -G Ninja "$@" >/dev/null &&
    cmake --build "$tree" -j "$KELO_LANE_JOBS" --target unit_tests
}

case "${1:-}" in
  asan)
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    stage asan-ubsan-build sanitized_unit_tests build-asan "${ASAN_TREE_CONFIGURATION[@]}"
    # The system tests (which build their own targets first) mostly wait on
    # the emulated controller: they run beside the in-process tests, and
    # their output follows those tests' output.
    system_log=$(mktemp)
    stage asan-system-tests bash scripts/ci/asan-system-tests.sh build-asan >"$system_log" 2>&1 &
    system_tests=$!
    unit_status=0 system_status=0
    # Each test is a short process of its own: four at a time keep the cores
    # busy between the starts, still at the lane's low priority.
    stage asan-ubsan-test ctest --test-dir build-asan -L unit --no-tests=error --output-on-failure -j4 --timeout 600 ||
      unit_status=$?
    wait "$system_tests" || system_status=$?
    cat "$system_log"
    rm -f "$system_log"
    [ "$unit_status" -eq 0 ] || exit "$unit_status"
    exit "$system_status"
    ;;
  tsan)
    stage tsan bash scripts/ci/tsan-tests.sh build-tsan
    ;;
  *)
    echo "usage: sanitizer-lane.sh asan|tsan" >&2
    exit 2
    ;;
esac
