#!/usr/bin/env bash
# kelo-reset in time, against emulated controllers at the OS level:
#   cli_reset_s           one controller, the whole reset (normal scenario)
#   reset_floor_s         the least time that reset can take (below)
#   reset_vs_floor        cli_reset_s against reset_floor_s; 1.0 would be a
#                         reset that loses no time of its own (goal: at most
#                         1.05)
#   reset_device_floor_s  the floor without the bus's cost of the transfers,
#   reset_vs_device_floor and the reset against it, for comparison
#   cli_parallel_3_vs_1   three controllers with --all against one with --all,
#                         measured in the same run; 1.0 would be perfectly
#                         parallel (goal: at most 1.3)
#   cli_parallel_16_vs_1  the same with sixteen, kelo-sim's most (goal: at
#                         most 1.3); kelo-sim answers every controller's USB
#                         requests on umockdev's one thread, each request
#                         holding it for round trips to its client, which
#                         bounds this figure more than kelo-reset does
# The setup image's reports run at a fifth of the demo's pace, as in the
# system tests.
#
# The floor is the reset with nothing lost: the device link's fixed waits
# (device/fixed_waits.h, printed by kelo_fixed_waits) and the emulated
# controller's own times at this pace (kelo-sim --print-floor, read off the
# configuration the controller runs on), along the reset's one road:
#   touch            the longer of the pause after the touch and the
#                    controller's way into its boot loader (side by side)
#   setup image      its erases, address pointer and blocks at the boot
#                    loader's rates
#   after it         the longer of the pause after the image and the
#                    controller's manifestation and restart (side by side)
#   status reports   the setup image's reports after its greeting
#   touch            as above
#   program image    as the setup image
#   after it         the manifestation and restart, which kelo-reset polls for
# Each image's transfer floor also holds the bus's own time for the control
# requests its download needs (the blocks with their status requests, and
# the read-back): the controller's count of the requests it answered in the
# reset (KELO_SIM_EVENT_LOG, some 1 260), each at the emulated bus's cost of
# one control transfer measured in the same run (kelo_sim_usb_probe, as
# sim_control_transfer_ms in sim-dfu.sh); a real bus has its own, a frame or
# more a request. What lies above the floor is kelo-reset's own: the polls'
# slack, the USB contexts, the images' hashing, the start of the program.
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
BIN=$BUILD/bin
export KELO_SIM_TIME_SCALE=0.2

for needed in "$BIN/kelo-sim" "$BIN/kelo-reset" "$BIN/kelo_fixed_waits" "$BIN/kelo_sim_usb_probe"; do
  if [ ! -x "$needed" ]; then
    echo "cli: $needed is missing (build it first)" >&2
    exit 1
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Milliseconds of one kelo-reset run under kelo-sim; fails when the reset does.
# The emulated controllers' events go to $EVENTS when it is set.
timed_reset() {  # CONTROLLERS ARGS...
  local controllers=$1
  shift
  KELO_SIM_EVENT_LOG=${EVENTS:-} "$BIN/kelo-sim" --scenario normal --controllers "$controllers" -- bash -c '
    start=$(date +%s%N)
    "$0" "$@" >/dev/null || exit 1
    echo $(( ($(date +%s%N) - start) / 1000000 ))' "$BIN/kelo-reset" --yes "$@" 2>/dev/null
}

# Milliseconds of the floor of one reset of the normal scenario, at this pace.
reset_floor() {
  { "$BIN/kelo_fixed_waits" &&
    "$BIN/kelo-sim" --scenario normal --print-floor "$BIN/firmware/setup.bin" "$BIN/firmware/program.bin"
  } | awk '
    { ms[$1] = $2; seen++ }
    function longer(a, b) { return a > b ? a : b }
    END {
      if (seen != 7) exit 1
      touch = longer(ms["touch_settle_ms"], ms["touch_to_boot_loader_ms"])
      print touch + ms["setup_download_ms"] + longer(ms["pause_after_image_ms"], ms["image_to_start_ms"]) \
            + ms["status_reports_ms"] + touch + ms["program_download_ms"] + ms["image_to_start_ms"]
    }'
}

# The bus's cost of one control request, in milliseconds.
request_cost() {
  "$BIN/kelo-sim" --scenario boot -- "$BIN/kelo_sim_usb_probe" time 2000 2>/dev/null |
    sed -n 's/^control_transfer_ms //p'
}

status=0
single=$(EVENTS="$work/events.txt" timed_reset 1)
requests=$(sed -n 's/^1 [0-9.]* answered \([0-9]*\) control requests$/\1/p' "$work/events.txt" 2>/dev/null)
cost=$(request_cost)
if [ -n "$single" ]; then
  awk -v ms="$single" 'BEGIN { printf "cli_reset_s: %.2f s\n", ms / 1000 }'
else
  echo "cli: the single reset failed" >&2
  status=1
fi

device_floor=$(reset_floor)
if [ -n "$device_floor" ] && [ -n "$requests" ] && [ -n "$cost" ]; then
  floor=$(awk -v ms="$device_floor" -v n="$requests" -v cost="$cost" 'BEGIN { print ms + n * cost }')
  awk -v ms="$floor" 'BEGIN { printf "reset_floor_s: %.2f s\n", ms / 1000 }'
  awk -v ms="$device_floor" 'BEGIN { printf "reset_device_floor_s: %.2f s\n", ms / 1000 }'
  echo "reset_control_requests: $requests requests"
  if [ -n "$single" ]; then
    awk -v ms="$single" -v floor="$floor" 'BEGIN { printf "reset_vs_floor: %.3f ratio\n", ms / floor }'
    awk -v ms="$single" -v floor="$device_floor" 'BEGIN { printf "reset_vs_device_floor: %.2f ratio\n", ms / floor }'
  fi
else
  echo "cli: the floor could not be read (kelo_fixed_waits, kelo-sim --print-floor, the requests, their cost)" >&2
  status=1
fi

one=$(timed_reset 1 --all)
three=$(timed_reset 3 --all)
sixteen=$(timed_reset 16 --all)
if [ -n "$one" ] && [ -n "$three" ]; then
  awk -v one="$one" -v three="$three" 'BEGIN { printf "cli_parallel_3_vs_1: %.2f ratio\n", three / one }'
else
  echo "cli: a bench reset failed" >&2
  status=1
fi
if [ -n "$one" ] && [ -n "$sixteen" ]; then
  awk -v one="$one" -v n="$sixteen" 'BEGIN { printf "cli_parallel_16_vs_1: %.2f ratio\n", n / one }'
else
  echo "cli: the reset of sixteen controllers failed" >&2
  status=1
fi
exit "$status"
