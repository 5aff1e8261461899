#!/usr/bin/env bash
# The emulated controller under real programs, in time: one control transfer
# through the testbed (libusb -> preload -> kelo-sim -> model and back), and
# Debian's dfu-util writing the program image into the `realistic` boot
# loader (128 KiB sectors, erase and write times in an STM32's proportion).
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
BIN=$BUILD/bin

for needed in "$BIN/kelo-sim" "$BIN/kelo_sim_usb_probe" "$BIN/kelo_sim_serial_probe"; do
  if [ ! -x "$needed" ]; then
    echo "sim-dfu: $needed is missing (build it first)" >&2
    exit 1
  fi
done
if ! command -v dfu-util >/dev/null; then
  echo "sim-dfu: dfu-util is missing (apt: dfu-util)" >&2
  exit 1
fi

status=0
transfer=$("$BIN/kelo-sim" --scenario boot -- "$BIN/kelo_sim_usb_probe" time 2000 2>/dev/null |
  sed -n 's/^control_transfer_ms //p')
if [ -n "$transfer" ]; then echo "sim_control_transfer_ms: $transfer ms"; else status=1; fi

image=resources/firmware/program.bin
seconds=$("$BIN/kelo-sim" --scenario realistic -- bash -c \
  "\"$BIN/kelo_sim_serial_probe\" touch 10000 >/dev/null || exit 1
   start=\$(date +%s%N)
   dfu-util -a 0 -s 0x08040000 -D \"$image\" >/dev/null 2>&1 || exit 1
   echo \$(( (\$(date +%s%N) - start) / 1000000 ))" 2>/dev/null)
if [ -n "$seconds" ]; then
  awk -v ms="$seconds" -v bytes="$(stat -c %s "$image")" 'BEGIN {
    printf "sim_dfu_util_program_image_seconds: %.2f s\n", ms / 1000
    printf "sim_dfu_util_program_image_kib_per_second: %.0f KiB/s\n", bytes / 1024 / (ms / 1000) }'
else
  status=1
fi
exit "$status"
