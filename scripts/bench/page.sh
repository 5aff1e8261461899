#!/bin/sh
# Weight of the wizard page: its script and style sheet as the host stores them (Brotli, quality 11).
# Prints "page_js_css_brotli_kib: <value> KiB"; the goal is at most 40.
set -eu
cd "$(dirname "$0")/../../ui"
[ -d node_modules ] || npm ci --silent >/dev/null
[ -f dist/index.html ] || npm run build --silent >/dev/null
exec node scripts/bench.mjs
