#!/usr/bin/env bash
# The whole factory reset through the real bindings against the controller
# emulated at the OS level, with the cable pulled right after the setup
# image's second report and plugged back 3 s later: install_program finds
# the controller again, greets the restarted setup image and completes; the
# program image ends up in flash.
#
#   replug_reset.sh KELO_SIM PROBE RESOURCE_DIR
set -euo pipefail
kelo_sim=$1 probe=$2 resources=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export KELO_SIM_CONTROL="$work/control"

# Acting as the user: follows the probe's events as they come and pulls the
# cable once the second report is there.
user='
set -o pipefail
"$0" "$1" --reports-may-restart | {
  pulled=""
  while IFS= read -r line; do
    echo "$line"
    if [[ -z $pulled && $line == *CryptochipInitSuccess* ]]; then
      pulled=yes
      echo unplug >"$KELO_SIM_CONTROL"
      (sleep 3 && echo plug >"$KELO_SIM_CONTROL") &
    fi
  done
  wait
}'
"$kelo_sim" --scenario normal --flash-dump "$work/flash.bin" -- bash -c "$user" "$probe" "$resources" |
  tee "$work/out.txt"

if [[ $(grep -c '"CryptochipInitStart"' "$work/out.txt") -ne 2 ]]; then
  echo "the setup image did not start over: the cable was not pulled while it reported" >&2
  exit 1
fi
# The dump starts at the flash base, 0x08000000.
program="$resources/firmware/program.bin"
if ! cmp -n "$(stat -c %s "$program")" -i $((0x40000)):0 "$work/flash.bin" "$program"; then
  echo "the flash does not hold firmware/program.bin at 0x08040000" >&2
  exit 1
fi
echo "flash holds firmware/program.bin at 0x08040000"
