#!/usr/bin/env bash
# The Windows back end: the MinGW-w64 cross build in build-win/ (the C
# libraries built once from Debian's sources and kept in build-win/deps/),
# then its tests through ctest under Wine, in a prefix of the build's own.
# Counts the test cases from the programs' XML reports. Where no .NET SDK is
# installed (Debian has none; the build restores the WebView2 SDK with it)
# the suite is skipped, saying what is missing and where it comes from;
# under CI (CI=true), whose machines have it, that is a failure.
# group: cpu
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD_WIN=${BUILD_WIN:-build-win}
JOBS=${JOBS:-$(nproc)}

finish() { # passed failed [skipped]
  echo "windows: $1 passed, $2 failed, ${3:-0} skipped"
  [ "$2" -eq 0 ]
  exit
}

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres wine wineserver; do
  if ! command -v "$tool" >/dev/null; then
    echo "windows: $tool is missing (scripts/deps/windows.apt)" >&2
    finish 0 1
  fi
done
if ! missing=$(bash scripts/windows/fetch-webview2.sh --check); then
  if [ "${CI:-}" = true ]; then
    echo "windows: $missing" >&2
    finish 0 1
  fi
  echo "windows: skipped: $missing"
  finish 0 0 1
fi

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
log=$(mktemp)
scripts/windows/wine-session.sh start "$BUILD_WIN"
ctest --test-dir "$BUILD_WIN" --output-on-failure --no-tests=error -j "$JOBS" --timeout 300 2>&1 | tee "$log"
scripts/windows/wine-session.sh stop "$BUILD_WIN"

# A gtest program is one ctest test; its cases are counted from its XML
# report (a case that called GTEST_SKIP is skipped, not passed). A plain
# ctest test counts as one.
passed=0
failed=0
skipped=0
while read -r name result; do
  report="$BUILD_WIN/test-reports/$name.xml"
  if [ -f "$report" ]; then
    read -r tests failures errors < <(grep -m1 -o '<testsuites [^>]*>' "$report" |
      sed -E 's/.* tests="([0-9]+)".* failures="([0-9]+)".* errors="([0-9]+)".*/\1 \2 \3/')
    skips=$(grep -c 'result="skipped"' "$report")
    bad=$((failures + errors))
    # It reported no failure but still failed (crashed on its way out).
    if [ "$bad" -eq 0 ] && [ "$result" != Passed ]; then bad=1; fi
    passed=$((passed + tests - failures - errors - skips))
    skipped=$((skipped + skips))
    failed=$((failed + bad))
  elif [ -f "$BUILD_WIN/bin/$name.exe" ]; then
    # A test program always writes its report: one that did not was cut
    # short (Wine's server went down takes its programs along with status 0).
    echo "windows: $name ended without its report" >&2
    failed=$((failed + 1))
  elif [ "$result" = Passed ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
  fi
done < <(sed -nE 's/^.*Test +#[0-9]+: ([^ ]+) \.+ *(\*\*\*)?([A-Za-z]+).*$/\1 \3/p' "$log")
rm -f "$log"
if [ "$passed" -eq 0 ] && [ "$failed" -eq 0 ]; then failed=1; fi  # no test ran at all
finish "$passed" "$failed" "$skipped"
