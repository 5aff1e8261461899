#!/usr/bin/env bash
# Runs every test suite of the project and sums them up in one closing
# line, "N passed, N failed, N skipped". Each suite is a script in
# scripts/test-suites/ whose last line of that form gives its own count; its
# exit code says whether it passed. A suite that failed while its count says
# "0 failed" (a file that did not load, a crash after the count), that
# printed no count, or that counted no test at all adds one failure: the
# headline never reads "0 failed" over a failed suite. A suite that cannot
# run here at all (what it needs is not installed, and nothing installs it)
# says so on a line "NAME: skipped: WHAT IS MISSING AND WHERE IT COMES FROM",
# counts "0 passed, 0 failed, N skipped" and exits 0: it is skipped, neither
# passed nor failed, and named again at the end. With KELO_SUITE_TIMES
# set to a file, each suite's wall time is added to it as "NAME SECONDS"
# (CI's stage table). With KELO_FAILURE_DIGEST set to a file, each failed
# suite adds its lines that name a failure and its last lines: a reader who
# sees only the end of a long log still learns what failed.
#
# Suites run in groups side by side: some mostly wait on the emulated
# controller's (scaled) real timings while others compute. A suite's line
# "# group: NAME (why)" names its group (default "main"); the suites of a group
# run one after another, in their order. Each suite's output is kept in a
# file and printed whole, in the suites' order, as soon as it and every
# suite before it have ended: the log reads as if they ran in turn.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
export BUILD

out=$(mktemp -d)
declare -A group_pid=()
stop_groups() {
  local pid
  # Each group is a process group of its own (setsid): this ends its suite
  # and everything that suite started.
  for pid in "${group_pid[@]}"; do kill -TERM -- "-$pid" 2>/dev/null; done
  rm -rf "$out"
}
trap stop_groups EXIT
trap 'exit 130' INT TERM

# TEST_SUITES: the suite scripts to run (default: all of them).
read -r -a suites <<<"${TEST_SUITES:-$(echo scripts/test-suites/*.sh)}"
declare -A group_suites=() group_of_suite=()
groups=()
for suite in "${suites[@]}"; do
  group=$(awk '/^# group: / { print $3; exit }' "$suite")
  group=${group:-main}
  [ -n "${group_suites[$group]+set}" ] || groups+=("$group")
  group_suites[$group]+="$suite "
  group_of_suite[$suite]=$group
done
for group in "${groups[@]}"; do
  # shellcheck disable=SC2086  # the group's suites, one word each
  setsid bash scripts/run-suites-in-turn.sh "$out" ${group_suites[$group]} &
  group_pid[$group]=$!
done

# A failed suite's lines that name a failure (ctest's, GoogleTest's, ninja's,
# the walks'), then its last lines.
digest_failure() {
  local name=$1 log=$2
  echo "--- $name"
  [ -f "$log" ] || return 0
  grep -E '\*\*\*(Failed|Timeout|Exception)|\((Failed|Timeout)\)$|\[  FAILED  \]|^FAIL|FAILED:|^not ok' "$log" | head -n 25
  echo "  ... its last lines:"
  tail -n 15 "$log"
}

passed=0
failed=0
skipped=0
failed_suites=()
skipped_suites=()
for suite in "${suites[@]}"; do
  name=$(basename "$suite" .sh)
  pid=${group_pid[${group_of_suite[$suite]}]}
  # Until the suite has ended, or its group has gone without saying so.
  while [ ! -f "$out/$name.end" ] && kill -0 "$pid" 2>/dev/null; do sleep 1; done
  status=1
  seconds=0
  if [ -f "$out/$name.end" ]; then read -r status seconds <"$out/$name.end"; fi
  echo "=== $name"
  if [ -f "$out/$name.log" ]; then cat "$out/$name.log"; fi
  [ -f "$out/$name.end" ] || echo "$name: its group ended before the suite did"
  if [ -n "${KELO_SUITE_TIMES:-}" ]; then echo "$name $seconds" >>"$KELO_SUITE_TIMES"; fi
  counts=$(grep -E '^([A-Za-z0-9-]+: )?[0-9]+ passed, [0-9]+ failed' "$out/$name.log" 2>/dev/null | tail -n 1 |
    sed -E 's/^[A-Za-z0-9-]+: //')
  suite_passed=0
  suite_failed=0
  suite_skipped=0
  if [ -n "$counts" ]; then
    suite_passed=$(echo "$counts" | sed -E 's/^([0-9]+) passed.*/\1/')
    suite_failed=$(echo "$counts" | sed -E 's/^[0-9]+ passed, ([0-9]+) failed.*/\1/')
    if [[ "$counts" =~ ([0-9]+)\ skipped ]]; then suite_skipped=${BASH_REMATCH[1]}; fi
  fi
  passed=$((passed + suite_passed))
  skipped=$((skipped + suite_skipped))
  # Skipped as a whole: exit 0, nothing run, something skipped, and the
  # line that says why.
  skip_reason=""
  if [ "$status" -eq 0 ] && [ $((suite_passed + suite_failed)) -eq 0 ] && [ "$suite_skipped" -gt 0 ]; then
    skip_reason=$(grep -m 1 -E '^[A-Za-z0-9-]+: skipped: .' "$out/$name.log" | sed -E 's/^[A-Za-z0-9-]+: skipped: //')
  fi
  if [ -n "$skip_reason" ]; then
    skipped_suites+=("$name: $skip_reason")
  # Failed: a non-zero exit, no count at all, nothing run, or failures
  # counted under exit 0.
  elif [ "$status" -ne 0 ] || [ -z "$counts" ] || [ $((suite_passed + suite_failed)) -eq 0 ] ||
    [ "$suite_failed" -gt 0 ]; then
    failed_suites+=("$name")
    [ "$suite_failed" -gt 0 ] || suite_failed=1
    if [ -n "${KELO_FAILURE_DIGEST:-}" ]; then digest_failure "$name" "$out/$name.log" >>"$KELO_FAILURE_DIGEST"; fi
  fi
  failed=$((failed + suite_failed))
done
wait
group_pid=()  # all ended: nothing left to stop

echo
for suite in "${skipped_suites[@]}"; do echo "skipped suite $suite"; done
if [ "${#failed_suites[@]}" -gt 0 ]; then echo "failed suites: ${failed_suites[*]}"; fi
echo "total: $passed passed, $failed failed, $skipped skipped"
[ "${#failed_suites[@]}" -eq 0 ]
