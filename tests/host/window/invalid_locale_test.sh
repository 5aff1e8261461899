#!/usr/bin/env bash
# The real program under a locale name that is not text (LANG=it_IT\xff, no
# LC_ALL or LC_MESSAGES): the page's get_language call must be answered,
# as for an unreadable locale, and the program must keep running.
#   invalid_locale_test.sh <program>
set -uo pipefail
program=$1
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

env -u LC_ALL -u LC_MESSAGES LANG=$'it_IT\xff' "$program" >"$out" 2>"$err" &
pid=$!
ready='^\*\*\*\*\*\*\*\*\*\* STATE '
deadline=$((SECONDS + 90))
while ! grep -q "$ready" "$out"; do
  if ! kill -0 "$pid" 2>/dev/null; then break; fi
  if ((SECONDS > deadline)); then break; fi
  sleep 0.1
done
sleep 1  # anything the answer set off has happened by now
alive=no
kill -0 "$pid" 2>/dev/null && alive=yes
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

failures=0
check() {  # check <description> <command...>
  local description=$1
  shift
  if "$@"; then echo "ok: $description"; else echo "FAILED: $description"; failures=$((failures + 1)); fi
}
check "the page reached its first state" grep -q "$ready" "$out"
check "the program was still running after get_language" test "$alive" = yes
check "nothing was thrown out of the program" bash -c "! grep -E 'terminate called|internal error' '$err' '$out'"
if grep -q '^get_language ' "$out"; then  # the placeholder page logs the answer
  check "get_language answered as no locale (null)" grep -q '^get_language failed: null$' "$out"
else  # the wizard: no locale means English, and it starts in splash
  check "the wizard starts in splash" grep -q '^\*\*\*\*\*\*\*\*\*\* STATE splash$' "$out"
fi

if ((failures > 0)); then
  echo "--- standard output"; cat "$out"
  echo "--- standard error"; cat "$err"
fi
exit $((failures > 0))
