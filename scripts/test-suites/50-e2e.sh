#!/usr/bin/env bash
# End-to-end walks: the real program on a private X display against the
# controller emulated at the OS level (kelo-sim), driven as a person would.
# Traces, logs and screenshots stay in BUILD/artifacts/e2e/<walk>/.
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
exec /usr/bin/python3 -B scripts/e2e/run_walks.py --build "$BUILD"
