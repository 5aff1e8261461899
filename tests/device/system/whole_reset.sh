#!/usr/bin/env bash
# The whole factory reset from the back end, through the real libserialport
# and libusb bindings, against the controller emulated at the OS level:
# install_setup then install_program, the events in order, and the program
# image in the dumped flash at 0x08040000.
#
#   whole_reset.sh KELO_SIM PROBE RESOURCE_DIR
set -euo pipefail
kelo_sim=$1 probe=$2 resources=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$kelo_sim" --scenario normal --flash-dump "$work/flash.bin" -- "$probe" "$resources" | tee "$work/out.txt"

# The dump starts at the flash base, 0x08000000.
program="$resources/firmware/program.bin"
if ! cmp -n "$(stat -c %s "$program")" -i $((0x40000)):0 "$work/flash.bin" "$program"; then
  echo "the flash does not hold firmware/program.bin at 0x08040000" >&2
  exit 1
fi
echo "flash holds firmware/program.bin at 0x08040000"
