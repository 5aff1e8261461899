#!/usr/bin/env bash
# The window host's start-up and memory, under Xvfb: process start to the
# page's first "********** STATE" line, against a bare WebKitGTK window on a
# static page (the floor), and the program's own peak resident memory.
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
app=$BUILD/bin/kelo-factory-reset
bare=$BUILD/bin/kelo-bench-bare-webview
for program in "$app" "$bare"; do
  if [[ ! -x $program ]]; then
    echo "host bench: $program is not built" >&2
    exit 1
  fi
done
NO_AT_BRIDGE=1 WEBKIT_DISABLE_COMPOSITING_MODE=1 LC_ALL=C \
  xvfb-run -a -n 200 -s "-screen 0 1920x1080x24" bash bench/host/measure_startup.sh "$app" "$bare"
