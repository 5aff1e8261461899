#!/usr/bin/env bash
# What an idle emulated controller costs: the CPU share of kelo-sim itself
# while the program under test does nothing with it (normal mode), and while
# a libusb program holds the boot loader open and waits in libusb's event
# loop (where a usbfs node that is always ready would make both spin).
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
BIN=$BUILD/bin
SECONDS_MEASURED=${SIM_IDLE_SECONDS:-4}

if [ ! -x "$BIN/kelo-sim" ] || [ ! -x "$BIN/kelo_sim_usb_probe" ]; then
  echo "sim-idle: $BIN/kelo-sim or $BIN/kelo_sim_usb_probe is missing (build them first)" >&2
  exit 1
fi

ticks_per_second=$(getconf CLK_TCK)

# CPU ticks (user + system, all threads) of a process.
cpu_ticks() { awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat" 2>/dev/null; }

percent() {
  awk -v t="$2" -v hz="$ticks_per_second" -v ns="$3" -v name="$1" \
    'BEGIN { printf "%s: %.2f %%\n", name, 100 * (t / hz) / (ns / 1e9) }'
}

# measure NAME CLIENT_NAME SCENARIO PROGRAM...: prints "NAME: X %" for
# kelo-sim's share of one CPU over SECONDS_MEASURED seconds (after a second
# to settle), and "CLIENT_NAME: X %" for the program's, unless it is "-".
measure() {
  local name=$1 client_name=$2 scenario=$3
  shift 3
  "$BIN/kelo-sim" --scenario "$scenario" -- "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep 1
  local child before client_before start after client_after end
  child=$(cat /proc/"$pid"/task/*/children 2>/dev/null | tr ' ' '\n' | sed '/^$/d' | head -n 1)
  before=$(cpu_ticks "$pid")
  client_before=$(cpu_ticks "$child")
  start=$(date +%s%N)
  sleep "$SECONDS_MEASURED"
  after=$(cpu_ticks "$pid")
  client_after=$(cpu_ticks "$child")
  end=$(date +%s%N)
  wait "$pid"
  local status=$?
  if [ -z "$before" ] || [ -z "$after" ] || [ -z "$client_after" ] || [ "$status" -ne 0 ]; then
    echo "sim-idle: the $scenario run failed (exit $status)" >&2
    return 1
  fi
  percent "$name" $((after - before)) $((end - start))
  [ "$client_name" = - ] || percent "$client_name" $((client_after - client_before)) $((end - start))
}

status=0
hold=$((SECONDS_MEASURED + 2))
measure sim_idle_cpu_percent - normal sleep "$hold" || status=1
measure sim_idle_usb_open_cpu_percent sim_idle_usb_client_cpu_percent boot "$BIN/kelo_sim_usb_probe" hold "$hold" ||
  status=1
exit "$status"
