#!/usr/bin/env bash
# End-to-end figures, each against a floor measured in the same run:
# e2e_happy_path_s; app_uss_mib and app_pss_vs_bare_webview (memory at the
# first screen against a bare WebKitGTK window on a static page);
# idle_connect_vs_bare_spinner and reset_screen_vs_bare_spinner (CPU of the
# program and its WebKit processes on the connect and reset screens against
# a bare window showing the same spinner, measured over the same seconds).
# See scripts/e2e/bench.py.
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
exec /usr/bin/python3 -B scripts/e2e/bench.py --build "$BUILD"
