#!/usr/bin/env bash
# make demo: the real program resets the emulated controller on a private X
# display while the walk presses the wizard's buttons; a screenshot of every
# screen lands in BUILD/demo/. Fails unless the emulated flash ends up
# holding firmware/program.bin at 0x08040000.
#   scripts/demo.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
exec /usr/bin/python3 -B scripts/e2e/demo.py --build "$BUILD" --out "$BUILD/demo"
