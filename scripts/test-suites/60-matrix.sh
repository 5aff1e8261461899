#!/usr/bin/env bash
# The fault matrix: the real program against the emulated controller with a
# fault at a chosen phase (cable pulled, port held, stalled or failing DFU
# requests, a silent setup image...): the documented end within its bound,
# no descriptor left open, and the person's recovery to "completed".
# Logs of each case stay in BUILD/artifacts/matrix/<case>/. Started as root
# (as CI is), the matrix runs as an ordinary user (scripts/ci/as-ordinary-user.sh).
# group: matrix  (the longest; waits on the controller's timings)
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
# faulthandler: a crash of the runner prints where each thread stood.
bash scripts/ci/as-ordinary-user.sh --writable "$BUILD/artifacts/matrix" -- \
  /usr/bin/python3 -B -X faulthandler scripts/e2e/fault_matrix.py --build "$BUILD" --jobs "${MATRIX_JOBS:-3}"
status=$?
# The runner's own end counts too: say how it ended when that was not well.
[ "$status" -eq 0 ] || echo "matrix: the matrix runner ended with status $status"
exit "$status"
