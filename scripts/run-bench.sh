#!/usr/bin/env bash
# Runs every benchmark in scripts/bench/; each prints `name: value unit` lines.
set -uo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
export BUILD
status=0
for bench in scripts/bench/*.sh; do
  [ -e "$bench" ] || continue
  bash "$bench" || status=1
done
exit "$status"
