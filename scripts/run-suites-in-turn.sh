#!/usr/bin/env bash
# Runs test suites one after another, each with its output kept in a file
# of its own (suites of other groups run beside them; scripts/run-tests.sh
# prints each output whole):
#   run-suites-in-turn.sh OUT_DIR SUITE...
# For a suite NAME.sh it writes OUT_DIR/NAME.log and, once the suite has
# ended, OUT_DIR/NAME.end: "EXIT_STATUS WALL_SECONDS".
set -uo pipefail
out=$1
shift
for suite in "$@"; do
  name=$(basename "$suite" .sh)
  started=$SECONDS
  # No suite reads a terminal; several run at once.
  bash "$suite" </dev/null >"$out/$name.log" 2>&1
  # Written whole, then renamed: the reader never sees half a line.
  echo "$? $((SECONDS - started))" >"$out/$name.end.partial"
  mv "$out/$name.end.partial" "$out/$name.end"
done
