#!/usr/bin/env bash
# The closing line of scripts/run-tests.sh over suites that end in each way a
# suite can end: every count is taken (whatever the suite's name), and the
# line never reads "0 failed" over a suite that failed. Suites of groups
# that run side by side are still printed whole and in their order. A failed
# suite's failure lines reach the digest file.
set -uo pipefail
# CI's records of its own run: these suites are not the run's.
unset KELO_SUITE_TIMES KELO_FAILURE_DIGEST
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

suite() { printf '#!/usr/bin/env bash\n%s\n' "$2" >"$work/$1.sh"; }
suite digit-in-name 'echo "e2e: 5 passed, 0 failed"'
suite skipping 'echo "native: 3 passed, 0 failed, 2 skipped"'
suite exit-after-count 'echo "page: 4 passed, 0 failed"; exit 1'
suite no-count 'echo "nothing ran"'
suite failures-under-exit-0 'echo "windows-installer: 3 passed, 2 failed"'
suite ran-nothing 'echo "fuzz: 0 passed, 0 failed, 4 skipped"'
suite crashed 'echo "matrix: 2 passed, 0 failed"; kill -SEGV $$'
suite gtest-failure 'echo "[  FAILED  ] Front.Case"; for i in $(seq 40); do echo "line $i"; done
echo "native: 3 passed, 1 failed"; exit 1'
# Beside the group "main": ends first, is printed after the suites before it.
suite slow-first 'echo "one: 1 passed, 0 failed"; sleep 2; echo "one: end"'
suite quick-beside '# group: beside
echo "two: 2 passed, 0 failed"'

failures=0
# check "SUITES" "EXPECTED CLOSING LINE" EXPECTED_STATUS
check() {
  local list="" name
  for name in $1; do list+="$work/$name.sh "; done
  local output status
  output=$(TEST_SUITES="$list" bash "$root/scripts/run-tests.sh" 2>&1)
  status=$?
  local last=${output##*$'\n'}
  if [ "$last" = "$2" ] && [ "$status" -eq "$3" ]; then
    echo "ok: $1 -> $2 (status $status)"
  else
    echo "FAIL: $1 -> \"$last\" (status $status); expected \"$2\" (status $3)"
    failures=$((failures + 1))
  fi
}

check digit-in-name "total: 5 passed, 0 failed, 0 skipped" 0
check skipping "total: 3 passed, 0 failed, 2 skipped" 0
check exit-after-count "total: 4 passed, 1 failed, 0 skipped" 1
check no-count "total: 0 passed, 1 failed, 0 skipped" 1
check failures-under-exit-0 "total: 3 passed, 2 failed, 0 skipped" 1
check ran-nothing "total: 0 passed, 1 failed, 4 skipped" 1
check crashed "total: 2 passed, 1 failed, 0 skipped" 1
check "digit-in-name skipping exit-after-count no-count failures-under-exit-0 ran-nothing crashed" \
  "total: 17 passed, 6 failed, 6 skipped" 1
check "slow-first quick-beside" "total: 3 passed, 0 failed, 0 skipped" 0

# The outputs of groups side by side: each whole, in the suites' order.
order=$(TEST_SUITES="$work/slow-first.sh $work/quick-beside.sh" bash "$root/scripts/run-tests.sh" 2>&1 | grep -E '^(===|one|two)' | tr '\n' ' ')
expected="=== slow-first one: 1 passed, 0 failed one: end === quick-beside two: 2 passed, 0 failed "
if [ "$order" = "$expected" ]; then
  echo "ok: groups side by side print in the suites' order"
else
  echo "FAIL: groups side by side printed \"$order\"; expected \"$expected\""
  failures=$((failures + 1))
fi
# The digest: each failed suite by name, its failure lines (even far from
# its end), then its last lines; nothing of a suite that passed.
TEST_SUITES="$work/gtest-failure.sh $work/digit-in-name.sh" KELO_FAILURE_DIGEST="$work/digest" \
  bash "$root/scripts/run-tests.sh" >/dev/null 2>&1
if grep -qx -- '--- gtest-failure' "$work/digest" && grep -qxF '[  FAILED  ] Front.Case' "$work/digest" &&
  grep -qx 'native: 3 passed, 1 failed' "$work/digest" && ! grep -q 'digit-in-name' "$work/digest"; then
  echo "ok: the digest names the failed suite and its failure"
else
  echo "FAIL: the digest reads: $(cat "$work/digest" 2>/dev/null)"
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
