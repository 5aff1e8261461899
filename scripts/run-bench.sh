#!/usr/bin/env bash
# Runs every benchmark in scripts/bench/; each prints `name: value unit` lines
# and fails when its subject crashed. Any failure fails the whole run.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
export BUILD
failed=()
for bench in scripts/bench/*.sh; do
  [ -e "$bench" ] || continue
  bash "$bench" || failed+=("$(basename "$bench" .sh)")
done
if [ "${#failed[@]}" -gt 0 ]; then
  echo "bench: FAILED: ${failed[*]} (a subject crashed or a run did not finish; see above)" >&2
  exit 1
fi
