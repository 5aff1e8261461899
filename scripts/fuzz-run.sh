#!/usr/bin/env bash
# Runs every libFuzzer target once over its seed corpus (fuzz/corpus/NAME,
# when there is one; a target without one starts from nothing). New inputs
# go to a scratch folder; the committed corpus is only read.
#
#   fuzz-run.sh LIBFUZZER-OPTIONS...   e.g. -max_total_time=15 -timeout=5
#
# Prints one line per target ("fuzz_NAME: Done N runs in S second(s)") and
# "fuzz: N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}

passed=0
failed=0
for source in fuzz/*_fuzzer.cpp; do
  name=$(basename "$source" _fuzzer.cpp)
  program="$BUILD/bin/fuzz_$name"
  scratch=$(mktemp -d)
  log=$(mktemp)
  seeds=()
  note=" (no seed corpus)"
  if [ -d "fuzz/corpus/$name" ]; then seeds=("fuzz/corpus/$name"); note=""; fi
  if [ -x "$program" ] && "$program" "$@" -artifact_prefix="$scratch/" "$scratch" "${seeds[@]}" >"$log" 2>&1 &&
    grep -qE '^Done [0-9]+ runs' "$log"; then
    echo "fuzz_$name: $(grep -E '^Done [0-9]+ runs' "$log")$note"
    passed=$((passed + 1))
  else
    echo "fuzz_$name: FAILED"
    tail -n 30 "$log"
    for crash in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-* "$scratch"/oom-*; do
      [ -e "$crash" ] && echo "input: $(od -An -c "$crash" | head -n 5)"
    done
    failed=$((failed + 1))
  fi
  rm -rf "$scratch" "$log"
done

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
