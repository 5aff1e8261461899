#!/usr/bin/env bash
# Runs every test suite of the project and sums them up in one closing
# line, "N passed, N failed, N skipped". Each suite is a script in
# scripts/test-suites/ whose last line of that form gives its own count; its
# exit code says whether it passed. A suite that failed while its count says
# "0 failed" (a file that did not load, a crash after the count) adds one
# failure: the headline never reads "0 failed" over a failed suite. With
# KELO_SUITE_TIMES set to a file, each suite's wall time is added to it as
# "NAME SECONDS" (CI's stage table).
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
export BUILD

passed=0
failed=0
skipped=0
failed_suites=()
# TEST_SUITES: the suite scripts to run (default: all of them).
read -r -a suites <<<"${TEST_SUITES:-$(echo scripts/test-suites/*.sh)}"
for suite in "${suites[@]}"; do
  name=$(basename "$suite" .sh)
  echo "=== $name"
  log=$(mktemp)
  started=$SECONDS
  bash "$suite" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  if [ -n "${KELO_SUITE_TIMES:-}" ]; then echo "$name $((SECONDS - started))" >>"$KELO_SUITE_TIMES"; fi
  counts=$(grep -E '^([A-Za-z0-9-]+: )?[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1 | sed -E 's/^[A-Za-z0-9-]+: //')
  rm -f "$log"
  suite_failed=0
  if [ -n "$counts" ]; then
    passed=$((passed + $(echo "$counts" | sed -E 's/^([0-9]+) passed.*/\1/')))
    suite_failed=$(echo "$counts" | sed -E 's/^[0-9]+ passed, ([0-9]+) failed.*/\1/')
    if [[ "$counts" =~ ([0-9]+)\ skipped ]]; then skipped=$((skipped + BASH_REMATCH[1])); fi
  fi
  # Failed: a non-zero exit, no count at all, or failures counted under exit 0.
  if [ "$status" -ne 0 ] || [ -z "$counts" ] || [ "$suite_failed" -gt 0 ]; then
    failed_suites+=("$name")
    [ "$suite_failed" -gt 0 ] || suite_failed=1
  fi
  failed=$((failed + suite_failed))
done

echo
if [ "${#failed_suites[@]}" -gt 0 ]; then echo "failed suites: ${failed_suites[*]}"; fi
echo "total: $passed passed, $failed failed, $skipped skipped"
[ "${#failed_suites[@]}" -eq 0 ]
