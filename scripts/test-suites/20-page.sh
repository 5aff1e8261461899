#!/usr/bin/env bash
# The page: Vitest (state machine, view rules, texts, bridge), then the
# walk through every screen in Chromium with a scripted host.
set -uo pipefail
cd "$(dirname "$0")/../../ui"
SHOT_DIR=${SHOT_DIR:-$PWD/../${BUILD:-build}/artifacts/page-screens}
export SHOT_DIR
mkdir -p "$SHOT_DIR"

log=$(mktemp)
NO_COLOR=1 FORCE_COLOR=0 npx vitest run 2>&1 | sed -E "s/\x1b\[[0-9;]*m//g" | tee "$log"
unit_status=${PIPESTATUS[0]}
unit_passed=$(grep -E '^\s+Tests\s' "$log" | grep -oE '[0-9]+ passed' | grep -oE '[0-9]+' || echo 0)
unit_failed=$(grep -E '^\s+Tests\s' "$log" | grep -oE '[0-9]+ failed' | grep -oE '[0-9]+' || echo 0)

node e2e/run.mjs 2>&1 | tee "$log"
e2e_status=${PIPESTATUS[0]}
e2e_counts=$(grep -E '^[0-9]+ passed, [0-9]+ failed' "$log" | tail -n 1)
rm -f "$log"
e2e_passed=$(echo "${e2e_counts:-0 passed, 0 failed}" | sed -E 's/^([0-9]+) passed.*/\1/')
e2e_failed=$(echo "${e2e_counts:-0 passed, 1 failed}" | sed -E 's/.* ([0-9]+) failed.*/\1/')

echo "page: $((unit_passed + e2e_passed)) passed, $((unit_failed + e2e_failed)) failed"
[ "$unit_status" -eq 0 ] && [ "$e2e_status" -eq 0 ]
