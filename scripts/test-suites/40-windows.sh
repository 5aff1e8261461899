#!/usr/bin/env bash
# The Windows back end: the MinGW-w64 cross build in build-win/ (the C
# libraries built once from Debian's sources and kept in build-win/deps/),
# then its tests through ctest under Wine, in a prefix of the build's own.
# Counts the test cases from the programs' XML reports.
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD_WIN=${BUILD_WIN:-build-win}
JOBS=${JOBS:-2}

finish() { # passed failed
  echo "windows: $1 passed, $2 failed"
  [ "$2" -eq 0 ]
  exit
}

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres wine wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "windows: $tool is missing (scripts/deps/windows.apt)" >&2
    finish 0 1
  fi
done

echo "--- configure $BUILD_WIN"
if ! cmake -S . -B "$BUILD_WIN" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release >"$BUILD_WIN.configure.log" 2>&1; then
  tail -n 40 "$BUILD_WIN.configure.log"
  finish 0 1
fi
rm -f "$BUILD_WIN.configure.log"
echo "--- build"
if ! cmake --build "$BUILD_WIN" -j "$JOBS" >"$BUILD_WIN/build.log" 2>&1; then
  grep -E 'error|FAILED' "$BUILD_WIN/build.log" | head -n 40
  finish 0 1
fi

echo "--- tests under Wine"
rm -rf "$BUILD_WIN/test-reports"
scripts/windows/wine-session.sh start "$BUILD_WIN"
ctest --test-dir "$BUILD_WIN" --output-on-failure -j "$JOBS" --timeout 300
scripts/windows/wine-session.sh stop "$BUILD_WIN"

# Each program is one ctest test; its cases are in its report. A program
# that ended without a report counts as one failure.
passed=0
failed=0
while read -r name; do
  report="$BUILD_WIN/test-reports/$name.xml"
  if [ ! -f "$report" ]; then
    echo "windows: $name wrote no report" >&2
    failed=$((failed + 1))
    continue
  fi
  read -r tests failures errors < <(grep -m1 -o '<testsuites [^>]*>' "$report" |
    sed -E 's/.* tests="([0-9]+)".* failures="([0-9]+)".* errors="([0-9]+)".*/\1 \2 \3/')
  passed=$((passed + tests - failures - errors))
  failed=$((failed + failures + errors))
done < <(ctest --test-dir "$BUILD_WIN" -N | sed -nE 's/^ *Test +#[0-9]+: (.*)$/\1/p')
finish "$passed" "$failed"
