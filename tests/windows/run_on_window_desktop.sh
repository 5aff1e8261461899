#!/usr/bin/env bash
# Runs a gtest program of the Windows build on a Wine desktop of its own
# that has Wine's null display driver, so that it can create real windows
# without an X server. The rest of the suite keeps the default desktop,
# where no window can be made (a program's error dialog would otherwise
# wait for a click nobody gives).
#   run_on_window_desktop.sh <wine-run.sh> <program.exe> <report.xml>
set -uo pipefail
wine_run=$1
program=$(realpath "$2")
report=$(realpath -m "$3")

rm -f "$report"
# explorer would wait on its error dialog for a program that cannot start.
if [ ! -f "$program" ]; then
  echo "run_on_window_desktop: no program $program" >&2
  exit 1
fi
windows_path() { echo "Z:${1//\//\\}"; }
# The limit keeps a stuck desktop from holding the run; ctest's is longer.
timeout 240 "$wine_run" explorer "/desktop=kelo-window-tests,1024x768,null" "$(windows_path "$program")" \
  "--gtest_output=xml:$(windows_path "$report")"
# explorer ends with its own status, not the program's: the report decides.
if [ ! -f "$report" ]; then
  echo "run_on_window_desktop: $program ended without its report" >&2
  exit 1
fi
if ! grep -Eq '<testsuites [^>]*failures="0"[^>]*errors="0"' "$report"; then
  echo "run_on_window_desktop: $program reported failures" >&2
  exit 1
fi
