#!/usr/bin/env bash
# End-to-end walks: the real program on a private X display against the
# controller emulated at the OS level (kelo-sim), driven as a person would.
# Traces, logs and screenshots stay in BUILD/artifacts/e2e/<walk>/. Started
# as root (as CI is), the walks run as an ordinary user, as a person at the
# computer runs the program (scripts/ci/as-ordinary-user.sh).
# group: walks  (waits on the controller's timings: runs beside the rest)
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
# faulthandler: a crash of the runner prints where each thread stood.
bash scripts/ci/as-ordinary-user.sh --writable "$BUILD/artifacts/e2e" -- \
  /usr/bin/python3 -B -X faulthandler scripts/e2e/run_walks.py --build "$BUILD"
status=$?
# The runner's own end counts too: say how it ended when that was not well.
[ "$status" -eq 0 ] || echo "e2e: the walk runner ended with status $status"
exit "$status"
