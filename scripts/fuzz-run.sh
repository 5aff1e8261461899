#!/usr/bin/env bash
# Runs every libFuzzer target once over its seed corpus (fuzz/corpus/NAME,
# when there is one; a target without one starts from nothing). New inputs
# go to a scratch folder; the committed corpus is only read. FUZZ_JOBS
# targets run at a time (default 2: each fuzzes on one core).
#
#   fuzz-run.sh LIBFUZZER-OPTIONS...   e.g. -max_total_time=15 -timeout=5
#
# Prints one line per target ("fuzz_NAME: Done N runs in S second(s)"), in
# the targets' order, and "fuzz: N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
JOBS=${FUZZ_JOBS:-2}
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# fuzz_one NAME OPTIONS...: its report in $results/NAME.txt, its verdict in
# $results/NAME.ok (passed) or none.
fuzz_one() {
  local name=$1 program="$BUILD/bin/fuzz_$1" scratch log seeds=() note=" (no seed corpus)"
  shift
  scratch=$(mktemp -d)
  log=$(mktemp)
  if [ -d "fuzz/corpus/$name" ]; then seeds=("fuzz/corpus/$name"); note=""; fi
  if [ -x "$program" ] && "$program" "$@" -artifact_prefix="$scratch/" "$scratch" "${seeds[@]}" >"$log" 2>&1 &&
    grep -qE '^Done [0-9]+ runs' "$log"; then
    echo "fuzz_$name: $(grep -E '^Done [0-9]+ runs' "$log")$note" >"$results/$name.txt"
    touch "$results/$name.ok"
  else
    {
      echo "fuzz_$name: FAILED"
      tail -n 30 "$log"
      for crash in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$scratch"/oom-*; do
        [ -e "$crash" ] && echo "input: $(od -An -c "$crash" | head -n 5)"
      done
    } >"$results/$name.txt"
  fi
  rm -rf "$scratch" "$log"
}

names=()
for source in fuzz/*_fuzzer.cpp; do
  names+=("$(basename "$source" _fuzzer.cpp)")
  while [ "$(jobs -rp | wc -l)" -ge "$JOBS" ]; do wait -n; done
  fuzz_one "${names[-1]}" "$@" &
done
wait

passed=0
failed=0
for name in "${names[@]}"; do
  cat "$results/$name.txt" 2>/dev/null || echo "fuzz_$name: FAILED (no report)"
  if [ -f "$results/$name.ok" ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
