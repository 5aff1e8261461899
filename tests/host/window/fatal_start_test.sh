#!/usr/bin/env bash
# The program stops at start-up with a message on standard error and a
# non-zero status when it cannot show its window: without a display, and
# without the page's bridge beside the executable.
#   fatal_start_test.sh <program>
set -uo pipefail
program=$1
failures=0

expect_stop() {  # expect_stop <description> <expected message> <command...>
  local description=$1 message=$2 errors status
  shift 2
  errors=$(timeout 60 "$@" 2>&1 >/dev/null)
  status=$?
  if [[ $status -ne 0 && $status -ne 124 && $errors == *"$message"* ]]; then
    echo "ok: $description"
  else
    echo "FAILED: $description (status $status): $errors"
    failures=$((failures + 1))
  fi
}

expect_stop "no display" "kelo-factory-reset: running the application failed: cannot open the display" \
  env -u DISPLAY -u WAYLAND_DISPLAY "$program"

alone=$(mktemp -d)
trap 'rm -rf "$alone"' EXIT
cp "$program" "$alone/"
expect_stop "no page bridge beside the program" \
  "kelo-factory-reset: running the application failed: the page bridge is missing: $alone/webkit-extension/kelo-page-bridge.so" \
  xvfb-run -a -n 180 "$alone/$(basename "$program")"

exit $((failures > 0))
