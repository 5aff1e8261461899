#!/usr/bin/env bash
# Runs test suites one after another, each with its output kept in a file
# of its own (suites of other groups run beside them; scripts/run-tests.sh
# prints each output whole):
#   run-suites-in-turn.sh OUT_DIR SUITE...
# For a suite NAME.sh it writes OUT_DIR/NAME.log and, once the suite has
# ended, OUT_DIR/NAME.end: "EXIT_STATUS WALL_SECONDS".
#
# A suite with the line "# cpu-bound" first takes the lock file
# KELO_CPU_LOCK: CPU-bound steps take turns rather than slow each other
# (and the suites that wait on device timings) down. The wall time counts
# from when it has the lock.
set -uo pipefail
out=$1
shift
exec 9>>"${KELO_CPU_LOCK:?the lock file of the CPU-bound steps}"
for suite in "$@"; do
  name=$(basename "$suite" .sh)
  cpu_bound=false
  if grep -q '^# cpu-bound' "$suite"; then cpu_bound=true; fi
  if $cpu_bound; then flock 9; fi
  started=$SECONDS
  # No suite reads a terminal; several run at once. The lock stays here.
  bash "$suite" </dev/null >"$out/$name.log" 2>&1 9>&-
  status=$?
  if $cpu_bound; then flock -u 9; fi
  # Written whole, then renamed: the reader never sees half a line.
  echo "$status $((SECONDS - started))" >"$out/$name.end.partial"
  mv "$out/$name.end.partial" "$out/$name.end"
done
