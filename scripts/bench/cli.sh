#!/usr/bin/env bash
# kelo-reset in time, against emulated controllers at the OS level:
#   cli_reset_s          one controller, the whole reset (normal scenario)
#   cli_parallel_3_vs_1  three controllers with --all against one with --all,
#                        measured in the same run; 1.0 would be perfectly
#                        parallel (goal: at most 1.3)
# The setup image's reports run at a fifth of the demo's pace, as in the
# system tests.
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
BIN=$BUILD/bin
export KELO_SIM_TIME_SCALE=0.2

for needed in "$BIN/kelo-sim" "$BIN/kelo-reset"; do
  if [ ! -x "$needed" ]; then
    echo "cli: $needed is missing (build it first)" >&2
    exit 1
  fi
done

# Milliseconds of one kelo-reset run under kelo-sim; fails when the reset does.
timed_reset() {  # CONTROLLERS ARGS...
  local controllers=$1
  shift
  "$BIN/kelo-sim" --scenario normal --controllers "$controllers" -- bash -c '
    start=$(date +%s%N)
    "$0" "$@" >/dev/null || exit 1
    echo $(( ($(date +%s%N) - start) / 1000000 ))' "$BIN/kelo-reset" --yes "$@" 2>/dev/null
}

status=0
single=$(timed_reset 1)
if [ -n "$single" ]; then
  awk -v ms="$single" 'BEGIN { printf "cli_reset_s: %.2f s\n", ms / 1000 }'
else
  echo "cli: the single reset failed" >&2
  status=1
fi

one=$(timed_reset 1 --all)
three=$(timed_reset 3 --all)
if [ -n "$one" ] && [ -n "$three" ]; then
  awk -v one="$one" -v three="$three" 'BEGIN { printf "cli_parallel_3_vs_1: %.2f ratio\n", three / one }'
else
  echo "cli: a bench reset failed" >&2
  status=1
fi
exit "$status"
