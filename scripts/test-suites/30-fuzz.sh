#!/usr/bin/env bash
# A short smoke run of every fuzz target over its seed corpus. New inputs go
# to a scratch folder; the committed corpus is only read.
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
RUNS=${FUZZ_RUNS:-20000}

if ! bash scripts/fuzz-build.sh >/dev/null; then
  echo "fuzz: 0 passed, 1 failed"
  exit 1
fi

passed=0
failed=0
for corpus in fuzz/corpus/*/; do
  name=$(basename "$corpus")
  program="$BUILD/bin/fuzz_$name"
  scratch=$(mktemp -d)
  log=$(mktemp)
  if "$program" -runs="$RUNS" -artifact_prefix="$scratch/" "$scratch" "$corpus" >"$log" 2>&1; then
    echo "fuzz_$name: $(grep -E '^Done [0-9]+ runs' "$log")"
    passed=$((passed + 1))
  else
    echo "fuzz_$name: FAILED"
    tail -n 30 "$log"
    for crash in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-*; do
      [ -e "$crash" ] && echo "input: $(od -An -c "$crash" | head -n 5)"
    done
    failed=$((failed + 1))
  fi
  rm -rf "$scratch" "$log"
done

echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
