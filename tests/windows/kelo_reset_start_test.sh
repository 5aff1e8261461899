#!/usr/bin/env bash
# kelo-reset.exe starts under Windows (its static run time loads, its
# console output arrives) and answers its usage cases with their exit
# statuses: under Wine no controller is ever connected. A reset runs the
# driver check first, with the system folder's pnputil.exe; Wine has none,
# so the fake one of the driver tests stands in for it there, giving the
# answer of each case.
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
restore() {
  for file in pnputil.exe stdout.bin stderr.bin exit-code.txt; do
    rm -f "$system32/$file"
    [ -e "$backup/$file" ] && cp -p "$backup/$file" "$system32/"
  done
  rm -rf "$backup"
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

expect "--help prints the usage" 0 "usage: kelo-reset [[]--port NAME | --all]*Exit status:*" --help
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

exit $((failures > 0))
