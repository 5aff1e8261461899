#!/usr/bin/env bash
# The long fuzz run: every target for at least a million inputs (make
# fuzz-long), each input bounded in time.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${BUILD:-build}
export BUILD
bash scripts/fuzz-build.sh >/dev/null || exit 1
exec bash scripts/fuzz-run.sh -runs="${FUZZ_LONG_RUNS:-1000000}" -timeout="${FUZZ_TIMEOUT:-10}" -rss_limit_mb=2048
