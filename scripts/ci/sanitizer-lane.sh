#!/usr/bin/env bash
# CI's sanitized trees, one stage after another (the first failure ends the
# lane): the in-process tests (label `unit`) with AddressSanitizer +
# UndefinedBehaviorSanitizer and with ThreadSanitizer, then the system tests
# of the real libusb and libserialport bindings under ASan. They compute
# while the test suites mostly wait, so CI runs this lane beside them.
# Each stage takes its turn with the CPU-bound test suites (the lock file
# KELO_CPU_LOCK, scripts/run-suites-in-turn.sh). Needs CI_STARTED and
# CI_STAGE_TABLE (scripts/ci/stage.sh).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/ci/stage.sh

# Line tables are all CI needs from debug information (stack traces of
# failures); full -g makes compiling and linking slower and objects larger.
LIGHT_DEBUG_INFO=(-DCMAKE_C_FLAGS_DEBUG="-g1" -DCMAKE_CXX_FLAGS_DEBUG="-g1")

sanitized_unit_tests() {
  local tree=$1
  shift
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Debug "${LIGHT_DEBUG_INFO[@]}" "$@" >/dev/null &&
    cmake --build "$tree" -j 2 --target unit_tests
}

# in_turn stage NAME COMMAND...: the stage once the lock is ours (its own
# processes never hold it).
exec 9>>"${KELO_CPU_LOCK:?the lock file of the CPU-bound steps}"
in_turn() {
  flock 9
  local status=0
  "$@" 9>&- || status=$?
  flock -u 9
  return "$status"
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
in_turn stage asan-ubsan-build sanitized_unit_tests build-asan -DKELO_SANITIZE=ON
in_turn stage asan-ubsan-test ctest --test-dir build-asan -L unit --no-tests=error --output-on-failure -j2 --timeout 600
in_turn stage tsan bash scripts/ci/tsan-tests.sh build-tsan
# In the same sanitized tree as the in-process tests; mostly waits on the
# emulated controller, so it takes no turn.
stage asan-system-tests bash scripts/ci/asan-system-tests.sh build-asan
