#!/usr/bin/env bash
# Runs every test suite of the project and sums them up in one closing
# line, "N passed, N failed". Each suite is a script in scripts/test-suites/
# whose last line of that form gives its own count; its exit code says
# whether it passed. With KELO_SUITE_TIMES set to a file, each suite's
# wall time is added to it as "NAME SECONDS" (CI's stage table).
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
export BUILD

passed=0
failed=0
failed_suites=()
for suite in scripts/test-suites/*.sh; do
  name=$(basename "$suite" .sh)
  echo "=== $name"
  log=$(mktemp)
  started=$SECONDS
  bash "$suite" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  if [ -n "${KELO_SUITE_TIMES:-}" ]; then echo "$name $((SECONDS - started))" >>"$KELO_SUITE_TIMES"; fi
  counts=$(grep -E '^([A-Za-z-]+: )?[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1 | sed -E 's/^[A-Za-z-]+: //')
  rm -f "$log"
  if [ -n "$counts" ]; then
    passed=$((passed + $(echo "$counts" | sed -E 's/^([0-9]+) passed.*/\1/')))
    failed=$((failed + $(echo "$counts" | sed -E 's/^[0-9]+ passed, ([0-9]+) failed.*/\1/')))
  fi
  if [ "$status" -ne 0 ]; then
    failed_suites+=("$name")
    [ -n "$counts" ] || failed=$((failed + 1))
  fi
done

echo
if [ "${#failed_suites[@]}" -gt 0 ]; then echo "failed suites: ${failed_suites[*]}"; fi
echo "total: $passed passed, $failed failed"
[ "${#failed_suites[@]}" -eq 0 ]
