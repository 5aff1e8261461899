#!/usr/bin/env bash
# The Windows program stops at start-up with status 1 and a line on
# standard error that names what is missing, when it cannot show its
# window: under Wine, with the real WebView2 loader beside it but no
# WebView2 Runtime installed, and without the loader.
#   fatal_start_test.sh <program.exe> <wine-run.sh>
set -uo pipefail
program=$1
wine_run=$2
failures=0

expect_stop() {  # expect_stop <description> <pattern of the expected line> <program>
  local description=$1 pattern=$2 output status
  output=$(timeout 120 "$wine_run" "$3" 2>&1)
  status=$?
  # shellcheck disable=SC2053 # a pattern, on purpose
  if [[ $status -eq 1 && $output == $pattern ]]; then
    echo "ok: $description"
  else
    echo "FAILED: $description (status $status): $output"
    failures=$((failures + 1))
  fi
}

if [ ! -f "$(dirname "$program")/WebView2Loader.dll" ]; then
  echo "FAILED: no WebView2Loader.dll beside $program"
  failures=$((failures + 1))
fi
expect_stop "the real loader, no runtime" \
  "*kelo-factory-reset: running the application failed: the Microsoft Edge WebView2 Runtime is not installed*" \
  "$program"

alone=$(mktemp -d)
trap 'rm -rf "$alone"' EXIT
cp "$program" "$alone/"
expect_stop "no loader beside the program" \
  "*kelo-factory-reset: running the application failed: the WebView2 loader is missing: *WebView2Loader.dll*" \
  "$alone/$(basename "$program")"

exit $((failures > 0))
