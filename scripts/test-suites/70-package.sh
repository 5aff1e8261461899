#!/usr/bin/env bash
# The packages: the .deb, installed on this machine with apt-get, started,
# and removed again (tests/package/deb_package_test.sh; needs root or
# sudo), and the Windows installer under Wine, installing and uninstalling
# silently (tests/package/windows_installer_test.sh; skipped where no .NET
# SDK is installed, as the Windows suite is, except under CI).
# group: cpu  (after the Windows build it installs)
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
BUILD_WIN=${BUILD_WIN:-build-win}

passed=0
failed=0
skipped=0
for test in "deb_package_test.sh $BUILD" "windows_installer_test.sh $BUILD_WIN"; do
  echo "--- ${test%% *}"
  log=$(mktemp)
  # shellcheck disable=SC2086  # the test's name and its build folder
  bash tests/package/$test 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  counts=$(grep -E '^[A-Za-z-]+: [0-9]+ passed, [0-9]+ failed(, [0-9]+ skipped)?$' "$log" | tail -n 1 |
    sed -E 's/^[A-Za-z-]+: //')
  # Skipped as a whole only with the line that says why.
  said_why=$(grep -cE '^[A-Za-z-]+: skipped: .' "$log")
  rm -f "$log"
  if [ -z "$counts" ]; then
    echo "package: ${test%% *} ended without its count" >&2
    failed=$((failed + 1))
    continue
  fi
  read -r test_passed _ test_failed _ test_skipped _ <<<"${counts//,/}"
  test_skipped=${test_skipped:-0}
  passed=$((passed + test_passed))
  failed=$((failed + test_failed))
  # It counted no failure but still failed; or it ran nothing and gave no reason for it.
  if [ "$status" -ne 0 ] && [ "$test_failed" -eq 0 ]; then
    failed=$((failed + 1))
  elif [ $((test_passed + test_failed)) -eq 0 ] && { [ "$test_skipped" -eq 0 ] || [ "$said_why" -eq 0 ]; }; then
    echo "package: ${test%% *} ran no check" >&2
    failed=$((failed + 1))
  else
    skipped=$((skipped + test_skipped))
  fi
done
echo "package: $passed passed, $failed failed, $skipped skipped"
[ "$failed" -eq 0 ]
