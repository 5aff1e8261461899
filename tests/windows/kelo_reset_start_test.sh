#!/usr/bin/env bash
# kelo-reset.exe starts under Windows (its static run time loads, its
# console output arrives) and answers its usage cases with their exit
# statuses: under Wine no controller is ever connected. A reset runs the
# driver check first, with the system folder's pnputil.exe; Wine has none,
# so the fake one of the driver tests stands in for it there, giving the
# answer of each case. --diagnose says what it cannot see there: no
# controller's USB device, no WebView2 Runtime (until the case that
# registers one for the user, as its installer does, and takes it away again).
#   kelo_reset_start_test.sh <kelo-reset.exe> <wine-run.sh> <fake pnputil.exe> <Wine prefix>
set -uo pipefail
program=$1
wine_run=$2
fake_pnputil=$3
system32=$4/drive_c/windows/system32
failures=0

# What was there before is put back afterwards.
backup=$(mktemp -d)
for file in pnputil.exe stdout.bin stderr.bin exit-code.txt; do
  [ -e "$system32/$file" ] && cp -p "$system32/$file" "$backup/"
done
# The runtime's per-user client key; the prefix has none of its own.
web_view2_client='HKCU\Software\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
if "$wine_run" reg query 'HKCU\Software\Microsoft\EdgeUpdate' >/dev/null 2>&1; then
  echo "FAILED: the Wine prefix has a WebView2 Runtime's EdgeUpdate key already; this test needs one without"
  exit 1
fi
restore() {
  for file in pnputil.exe stdout.bin stderr.bin exit-code.txt; do
    rm -f "$system32/$file"
    [ -e "$backup/$file" ] && cp -p "$backup/$file" "$system32/"
  done
  rm -rf "$backup"
  "$wine_run" reg delete 'HKCU\Software\Microsoft\EdgeUpdate' /f >/dev/null 2>&1
}
trap restore EXIT

answer_driver_check() {  # answer_driver_check <pnputil's standard output> <exit code>
  cp "$fake_pnputil" "$system32/pnputil.exe"
  printf '%s' "$1" >"$system32/stdout.bin"
  : >"$system32/stderr.bin"
  echo "$2" >"$system32/exit-code.txt"
}

# expect [--without <pattern>] <description> <status> <pattern of the output> <argument>...
expect() {
  local without=""
  if [ "$1" = --without ]; then
    without=$2
    shift 2
  fi
  local description=$1 expected=$2 pattern=$3 output status
  shift 3
  output=$(timeout 120 "$wine_run" "$program" "$@" 2>&1)
  status=$?
  # shellcheck disable=SC2053 # patterns, on purpose
  if [[ $status -eq $expected && $output == $pattern && (-z $without || $output != $without) ]]; then
    echo "ok: $description"
  else
    echo "FAILED: $description (status $status, expected $expected): $output"
    failures=$((failures + 1))
  fi
}

expect "--help prints the usage" 0 "usage: kelo-reset [[]--port NAME | --all | --watch]*Exit status:*" --help
expect "--list without a controller says so" 3 "*no controller connected*" --list
expect "--list --json without a controller" 3 '*{"controllers":[[]]}*' --list --json
expect "an unknown option is wrong usage" 2 "*kelo-reset: *--frobnicate*usage: kelo-reset*" --frobnicate
expect "--all with --port is wrong usage" 2 "*--all and --port exclude each other*" --all --port COM3

listing=$'Microsoft PnP Utility\r\n\r\nPublished Name:     oem7.inf\r\nOriginal Name:      mimsy.inf\r\n'
answer_driver_check "$listing" 0
expect --without "*warning:*" "a reset with the driver package in the store checks the drivers and finds no controller" 3 \
  "*[[]driver check[]] done*[[]finding the controller[]]*no controller found*" --yes
answer_driver_check $'Original Name:      fakepad.inf\r\n' 0
expect "without the driver package the check says how to install it" 3 \
  '*warning: the controller'"'"'s WinUSB driver package (mimsy.inf) is not in the driver store*pnputil.exe" /add-driver "*mimsy.inf" /install*[[]driver check[]] done*no controller found*' --yes
answer_driver_check "$listing" 1
expect "a pnputil that fails is reported" 3 "*warning: the driver check failed: pnputil error*no controller found*" --yes

# --diagnose changes nothing (it writes no run log either), opens nothing
# and exits 0 with what it saw. Wine has no pnputil of its own (the fake is
# in place from here on).
logs_of_runs() { ls -A "$4"/drive_c/users/*/AppData/Local/"KELO Vostrel Factory Reset"/logs 2>/dev/null; }
logs_before=$(logs_of_runs "$@")
rm -f "$system32/pnputil.exe"
expect "--diagnose says what it cannot see under Wine" 0 \
  "System: Windows *Serial ports*USB devices: none with a controller's identity*Driver check: cannot be run: *WebView2 Runtime: not installed (the window needs it: *)*Run logs: "'?:\\*\\KELO Vostrel Factory Reset\\logs*' \
  --diagnose
answer_driver_check $'Original Name:      fakepad.inf\r\n' 0
expect "--diagnose names the missing driver package and how to install it" 0 \
  "*Driver check: missing*pnputil.exe\" /add-driver \"*mimsy.inf\" /install*WebView2 Runtime:*" --diagnose
answer_driver_check "$listing" 0
"$wine_run" reg add "$web_view2_client" /v pv /t REG_SZ /d 120.0.2210.91 /f >/dev/null 2>&1
expect "--diagnose reads the WebView2 Runtime's version off the registry" 0 \
  "*Driver check: installed*WebView2 Runtime: 120.0.2210.91*" --diagnose
"$wine_run" reg add "$web_view2_client" /v pv /t REG_SZ /d 0.0.0.0 /f >/dev/null 2>&1
expect "--diagnose takes the version an uninstalled runtime leaves for none" 0 \
  "*WebView2 Runtime: not installed*" --diagnose
"$wine_run" reg delete 'HKCU\Software\Microsoft\EdgeUpdate' /f >/dev/null 2>&1

output=$(timeout 120 "$wine_run" "$program" --diagnose --json 2>&1)
status=$?
if [ "$status" -eq 0 ] && python3 -c '
import json, sys
report = json.loads(sys.argv[1])
assert report["system"].startswith("Windows"), report["system"]
assert isinstance(report["serialPorts"], list), report
assert report["usbDevices"] == [], report["usbDevices"]
assert report["driverCheck"] == {"installed": True, "hint": None}, report["driverCheck"]
assert report["pageEngine"] == "WebView2", report
assert report["webView2Runtime"] == {"installed": False, "version": None}, report["webView2Runtime"]
assert report["logFolder"].endswith("\\KELO Vostrel Factory Reset\\logs"), report["logFolder"]
assert report["errors"] == {}, report["errors"]
' "$output"; then
  echo "ok: --diagnose --json is one object with what Wine shows"
else
  echo "FAILED: --diagnose --json (status $status): $output"
  failures=$((failures + 1))
fi

if [ "$(logs_of_runs "$@")" = "$logs_before" ]; then
  echo "ok: --diagnose left the run logs' folder as it was"
else
  echo "FAILED: --diagnose changed the run logs' folder"
  failures=$((failures + 1))
fi

exit $((failures > 0))
