#!/usr/bin/env bash
# The DFU download of a 512 KiB image into the emulated DfuSe boot loader
# (kelo-sim --scenario realistic: 128 KiB sectors, erase and write times in
# an STM32's proportion), by flash_image and by Debian's dfu-util, each after
# a 1200-baud touch of the controller. Prints
#   dfu_time_s          flash_image, from the call to its answer
#   dfu_util_time_s     dfu-util writing the same image to the same device
#   dfu_device_min_s    the poll timeouts the device asked for while busy
#   dfu_vs_device_min   dfu_time_s / dfu_device_min_s  (goal: at most 1.02)
#   dfu_vs_dfu_util     dfu_time_s / dfu_util_time_s   (goal: at most 1.0)
#   dfu_transfers, dfu_transfer_time_s   flash_image's control transfers and
#                       the time inside them: what the emulated bus adds
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
ninja -C "$BUILD" -j2 kelo-sim dfu_probe dfu_bench >/dev/null
BIN=$(pwd)/$BUILD/bin
command -v dfu-util >/dev/null || { echo "dfu.sh: dfu-util is missing (apt: dfu-util)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/firmware"
head -c 524288 /dev/urandom >"$work/firmware/bench.bin"
image="$work/firmware/bench.bin"
touch_controller="$BIN/dfu_probe touch /dev/ttyACM0 >/dev/null"

# The image must be in flash at 0x08040000 (0x40000 into the dump).
check_dump() {
  if ! cmp -s -n 524288 -i 262144:0 "$1" "$image"; then
    echo "dfu.sh: $2 did not leave the image in flash" >&2
    exit 1
  fi
}

ours=$("$BIN/kelo-sim" --scenario realistic --flash-dump "$work/ours.bin" -- \
  sh -c "$touch_controller && $BIN/dfu_bench $work firmware/bench.bin")
check_dump "$work/ours.bin" flash_image

# dfu-util's own time, without the touch: taken inside the emulated session.
theirs=$("$BIN/kelo-sim" --scenario realistic --flash-dump "$work/theirs.bin" -- \
  sh -c "$touch_controller && start=\$(date +%s%N) &&
         dfu-util -a 0 -s 0x08040000:leave -D $image >/dev/null 2>&1 &&
         end=\$(date +%s%N) && echo \$(( (end - start) / 1000 ))")
check_dump "$work/theirs.bin" dfu-util

dfu_time=$(sed -n 's/^dfu_time_s: \([0-9.]*\) s$/\1/p' <<<"$ours")
device_min=$(sed -n 's/^dfu_device_min_s: \([0-9.]*\) s$/\1/p' <<<"$ours")
awk -v ours="$dfu_time" -v theirs_us="$theirs" -v device="$device_min" 'BEGIN {
  theirs = theirs_us / 1e6
  printf "dfu_time_s: %.3f s\n", ours
  printf "dfu_util_time_s: %.3f s\n", theirs
  printf "dfu_device_min_s: %.3f s\n", device
  printf "dfu_vs_device_min: %.3f x\n", ours / device
  printf "dfu_vs_dfu_util: %.3f x\n", ours / theirs
}'
grep -E '^dfu_transfer' <<<"$ours"
