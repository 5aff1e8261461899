#!/usr/bin/env bash
# kelo-reset.exe starts under Windows (its static run time loads, its
# console output arrives) and answers its usage cases with their exit
# statuses: under Wine no controller is ever connected.
#   kelo_reset_start_test.sh <kelo-reset.exe> <wine-run.sh>
set -uo pipefail
program=$1
wine_run=$2
failures=0

expect() {  # expect <description> <status> <pattern of the output> <argument>...
  local description=$1 expected=$2 pattern=$3 output status
  shift 3
  output=$(timeout 120 "$wine_run" "$program" "$@" 2>&1)
  status=$?
  # shellcheck disable=SC2053 # a pattern, on purpose
  if [[ $status -eq $expected && $output == $pattern ]]; then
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
expect "a reset without a controller checks the drivers and finds none" 3 \
  "*[[]driver check[]] done*[[]finding the controller[]]*no controller found*" --yes
expect "--all with --port is wrong usage" 2 "*--all and --port exclude each other*" --all --port COM3

exit $((failures > 0))
