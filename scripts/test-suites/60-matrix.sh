#!/usr/bin/env bash
# The fault matrix: the real program against the emulated controller with a
# fault at a chosen phase (cable pulled, port held, stalled or failing DFU
# requests, a silent setup image...): the documented end within its bound,
# no descriptor left open, and the person's recovery to "completed".
# Logs of each case stay in BUILD/artifacts/matrix/<case>/.
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
exec /usr/bin/python3 -B scripts/e2e/fault_matrix.py --build "$BUILD" --jobs "${MATRIX_JOBS:-2}"
