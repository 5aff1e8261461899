#!/usr/bin/env bash
# The page: Vitest (state machine, view rules, texts, bridge), then the
# walk through every screen in Chromium with a scripted host.
# group: cpu  (Chromium's walks and scans, then the cross build: beside those that wait)
set -uo pipefail
cd "$(dirname "$0")/../../ui"
SHOT_DIR=${SHOT_DIR:-$PWD/../${BUILD:-build}/artifacts/page-screens}
export SHOT_DIR
mkdir -p "$SHOT_DIR"

log=$(mktemp)
report=$(mktemp)
NO_COLOR=1 FORCE_COLOR=0 npx vitest run --reporter=default --reporter=json --outputFile.json="$report" 2>&1 |
  sed -E "s/\x1b\[[0-9;]*m//g"
unit_status=${PIPESTATUS[0]}
# Counted from the JSON report: a test file that failed to load has no test
# in the "Tests" line, so it counts as one failure of its own; skipped and
# todo tests are skipped, not passed.
read -r unit_passed unit_failed unit_skipped < <(node -e '
  const fs = require("fs");
  let r;
  try { r = JSON.parse(fs.readFileSync(process.argv[1], "utf8")); } catch { console.log("0 1 0"); process.exit(); }
  const broken = r.testResults.filter((f) => f.status === "failed" &&
    !f.assertionResults.some((t) => t.status === "failed")).length;
  console.log(r.numPassedTests, r.numFailedTests + broken, r.numPendingTests + r.numTodoTests);
' "$report")
rm -f "$report"
if [ "$unit_status" -ne 0 ] && [ "$unit_failed" -eq 0 ]; then unit_failed=1; fi
if [ $((unit_passed + unit_failed)) -eq 0 ]; then unit_failed=1; fi  # nothing ran

node e2e/run.mjs 2>&1 | tee "$log"
e2e_status=${PIPESTATUS[0]}
e2e_counts=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
rm -f "$log"
e2e_passed=$(echo "${e2e_counts:-0 passed, 0 failed}" | sed -E 's/^([0-9]+) passed.*/\1/')
e2e_failed=$(echo "${e2e_counts:-0 passed, 1 failed}" | sed -E 's/.* ([0-9]+) failed.*/\1/')
if [ "$e2e_status" -ne 0 ] && [ "$e2e_failed" -eq 0 ]; then e2e_failed=1; fi

echo "page: $((unit_passed + e2e_passed)) passed, $((unit_failed + e2e_failed)) failed, $unit_skipped skipped"
[ "$unit_status" -eq 0 ] && [ "$e2e_status" -eq 0 ]
