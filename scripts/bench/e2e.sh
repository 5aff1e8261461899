#!/usr/bin/env bash
# End-to-end figures: e2e_happy_path_s (the demo's walk, start to
# "completed") and idle_connect_cpu_percent (the program and its WebKit
# processes waiting in connect-usb with no controller, share of one core).
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
exec /usr/bin/python3 -B scripts/e2e/bench.py --build "$BUILD"
