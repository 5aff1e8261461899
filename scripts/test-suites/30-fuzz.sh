#!/usr/bin/env bash
# A short smoke run of every fuzz target, each bounded in total time and per
# input (a hang is a failure, not a stall of the suite).
# group: main  (after the native tests: the two suites that compute most, page and fuzz, then run side by side rather than one after the other)
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
export BUILD

if ! bash scripts/fuzz-build.sh >/dev/null; then
  echo "fuzz: 0 passed, 1 failed"
  exit 1
fi
exec bash scripts/fuzz-run.sh -max_total_time="${FUZZ_SECONDS:-15}" -timeout="${FUZZ_TIMEOUT:-5}" \
  -runs="${FUZZ_RUNS:-2000000}" -rss_limit_mb=2048
