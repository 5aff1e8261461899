#!/usr/bin/env bash
# CPU per find_device call (goal: at most 0.5 ms), the ports listed afresh
# each time as every device operation does:
#   find_device_cpu_ms           the real listing (libserialport) under
#                                kelo-sim, whose emulated controller's port
#                                sits among the ports umockdev shows
#   find_device_cpu_ms_emulated  in process, an emulated controller among
#                                three other serial ports (our own share)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
ninja -C "$BUILD" -j"$(nproc)" kelo-sim find_device_bench >/dev/null
BIN=$BUILD/bin
"$BIN/kelo-sim" --scenario normal -- "$BIN/find_device_bench" system 2000 ||
  { echo "find-device bench: FAILED: the run under kelo-sim" >&2; exit 1; }
"$BIN/find_device_bench" emulated 20000 ||
  { echo "find-device bench: FAILED: the in-process run" >&2; exit 1; }
