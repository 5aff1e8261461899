#!/usr/bin/env bash
# Runs a window program of the host on the X display that xvfb-run gives
# it, waits for its page to report on standard output, checks the window's
# size and what the page said, keeps a screenshot, and stops the program.
#   window_program_test.sh smoke|probe <program> <artifact folder> <expected window size WxH>
# smoke: the real program; its page must answer get_language and reach
#        its first state. probe: the bridge probe page (tests/host/probe_page).
set -uo pipefail
mode=$1 program=$2 artifacts=$3 expected_size=$4
mkdir -p "$artifacts"
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

case $mode in
  smoke) ready='^\*\*\*\*\*\*\*\*\*\* STATE ' ;;
  probe) ready='^PROBE done' ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac

"$program" >"$out" 2>"$err" &
pid=$!
deadline=$((SECONDS + 90))
while ! grep -q "$ready" "$out"; do
  if ! kill -0 "$pid" 2>/dev/null; then echo "the program ended before its page was ready"; break; fi
  if ((SECONDS > deadline)); then echo "the page was not ready in time"; break; fi
  sleep 0.1
done
sleep 1  # let the page paint before the screenshot
import -window root "$artifacts/host-$mode.png" 2>/dev/null || echo "(no screenshot: import failed)"
window=$(xwininfo -root -tree | grep '"KELO Vostrel Factory Reset"' | head -n 1)
screen=$(xwininfo -root | sed -n 's/^  -geometry \([0-9]*x[0-9]*\).*/\1/p')
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null

failures=0
check() {  # check <description> <command...>
  local description=$1
  shift
  if "$@"; then echo "ok: $description"; else echo "FAILED: $description"; failures=$((failures + 1)); fi
}
before() {  # before <pattern> <pattern>: a line matching the first precedes one matching the second
  local first second
  first=$(grep -n -m1 -- "$1" "$out" | cut -d: -f1)
  second=$(grep -n -m1 -- "$2" "$out" | cut -d: -f1)
  [[ -n $first && -n $second && $first -lt $second ]]
}

check "page ready ($ready)" grep -q "$ready" "$out"
size=$(sed -n 's/.* \([0-9]*x[0-9]*\)+.*/\1/p' <<<"$window")
check "window \"KELO Vostrel Factory Reset\" is $expected_size on a $screen screen (got ${size:-none})" \
  test "$size" = "$expected_size"
position=$(sed -n 's/.*[0-9]x[0-9]*+\([0-9]*\)+\([0-9]*\).*/\1 \2/p' <<<"$window")
if [[ -n $position && -n $screen ]]; then
  read -r x y <<<"$position"
  check "window is centred (at $x,$y)" test $((2 * x + ${size%x*})) -eq "${screen%x*}" -a $((2 * y + ${size#*x})) -eq "${screen#*x}"
fi
check "no script failed on the page" bash -c "! grep -E 'page: (uncaught|unhandled rejection)' '$err'"

if [[ $mode == smoke ]]; then
  # The real page runs whole under the content-security policy.
  check "nothing was refused or failed to load" bash -c "! grep -E 'content-security policy|failed to load|refused to' '$err'"
  if grep -q '^get_language answered: ' "$out"; then  # the placeholder page
    check "get_language answered \"it-IT\" before the first state" before '^get_language answered: "it-IT"$' "$ready"
  else  # the wizard draws nothing before get_language has answered
    check "the wizard starts in splash" grep -q '^\*\*\*\*\*\*\*\*\*\* STATE splash$' "$out"
  fi
else
  for probe in get-language unknown-command malformed-call call-without-id throwing-reply oversized-call-refused frame-call-ignored \
    fetch-elsewhere-refused image-elsewhere-refused window-open-refused navigation-refused; do
    check "probe $probe" grep -q "^PROBE $probe pass" "$out"
  done
  check "no probe failed" bash -c "! grep -q '^PROBE .* FAIL' '$out'"
  check "the navigation was refused by the host" grep -q "refused to navigate to https://example.invalid/" "$err"
  check "the call without an id was reported" grep -q "ignored a command call: bridge message without an id" "$err"
  check "the answer that threw on the page was reported" grep -q "page: a script of the host failed: .*probe reply failed" "$err"
  # The web process refused it: the host never received its 200 kB.
  check "the oversized call was refused in the web process" \
    grep -q "page: a command call of 200[0-9]* characters was dropped in the web process: more than 65536 bytes" "$err"
  check "the oversized call never reached the host" bash -c "! grep -q 'ignored a command call: bridge message of' '$err'"
  long_line=$(grep '^PROBE-LONG-LINE ' "$out")
  cut_at_the_limit() { [[ ${#long_line} -le 65600 && $long_line == *' bytes cut)' ]]; }
  check "the long console line was cut to 64 KiB (${#long_line} bytes)" cut_at_the_limit
  if grep -q "^PROBE frame-call-ignored pass posted" "$out"; then
    check "the frame's call was reported" grep -q "ignored a command call from a frame of about:blank" "$err"
  fi
fi

if ((failures > 0)); then
  echo "--- standard output"; cat "$out"
  echo "--- standard error"; cat "$err"
fi
exit $((failures > 0))
