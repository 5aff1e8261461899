#!/usr/bin/env bash
# The C++ tests of the Linux build, through ctest.
set -uo pipefail
BUILD=${BUILD:-build}
log=$(mktemp)
ctest --test-dir "$BUILD" --output-on-failure -j2 --timeout 300 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
total=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1 \2/')
rm -f "$log"
if [ -n "$total" ]; then
  read -r bad all <<<"$total"
  echo "native: $((all - bad)) passed, $bad failed"
fi
exit "$status"
