#!/usr/bin/env bash
# The C++ tests of the Linux build, through ctest. A test that skipped
# itself (GTEST_SKIP) is counted as skipped, not passed; an empty selection
# is a failure.
set -uo pipefail
BUILD=${BUILD:-build}
log=$(mktemp)
ctest --test-dir "$BUILD" --output-on-failure --no-tests=error -j2 --timeout 300 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
total=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1 \2/')
skipped=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*Skipped' "$log")
rm -f "$log"
if [ -n "$total" ]; then
  read -r bad all <<<"$total"
  echo "native: $((all - bad - skipped)) passed, $bad failed, $skipped skipped"
fi
exit "$status"
