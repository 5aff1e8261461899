#!/usr/bin/env bash
# The DFU download of a 512 KiB image into the emulated DfuSe boot loader
# (kelo-sim --scenario realistic: 128 KiB sectors, erase and write times in
# an STM32's proportion), by flash_image (bench/dfu/dfu_bench) and by
# Debian's dfu-util, each after a 1200-baud touch of the controller, each
# timed the same way: its whole process, from the shell inside the emulated
# session, in turn for a few rounds (medians count). Prints
#   dfu_time_s                flash_image's process
#   dfu_util_time_s           dfu-util's process, same image, same device
#   dfu_vs_dfu_util           dfu_time_s / dfu_util_time_s     (goal: at most 0.8)
#   dfu_getstatus_median_ms   one GETSTATUS round trip on this emulated bus
#   dfu_transfer_floor_s      the poll timeouts the device made a host wait,
#                             plus the transfers the protocol needs times
#                             that round trip
#   dfu_vs_transfer_floor     dfu_time_s / dfu_transfer_floor_s (goal: at most 1.05)
#   dfu_transfers, dfu_transfers_needed, dfu_transfer_time_s
#   dfu_verify_overhead       dfu_time_s (with the read-back) / the same image
#                             written without it on the same boot loader
#                             (bitCanUpload hidden)          (goal: at most 1.25)
#   dfu_verify_vs_floor       the read-back's own time / its transfer floor:
#                             its UPLOAD, ABORT and set-address transfers at
#                             the round trip, plus the device's waits in it
#                                                            (goal: at most 1.05)
#   dfu_getstatus_after_wait_median_ms   the round trip of a GETSTATUS that
#                             follows a poll wait, in the download itself (the
#                             emulator has gone idle meanwhile: dearer than
#                             the back-to-back round trip the floor counts)
# and, on the mixed layout of the `boot` scenario (16, 64 and 128 KiB
# sectors), the same image's
#   dfu_erase_commands        DfuSe erase commands sent
#   dfu_sectors_touched       sectors the image lies on (goal: the same)
# Any run that fails (a crash, a download that did not land) fails the bench.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
ninja -C "$BUILD" -j"$(nproc)" kelo-sim dfu_probe dfu_bench >/dev/null
BIN=$(pwd)/$BUILD/bin
command -v dfu-util >/dev/null || { echo "dfu.sh: dfu-util is missing (apt: dfu-util)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/firmware"
size=524288
head -c "$size" /dev/urandom >"$work/firmware/bench.bin"
image="$work/firmware/bench.bin"
touch_controller="$BIN/dfu_probe touch /dev/ttyACM0 >/dev/null"
# timed FILE COMMAND...: the command's time in microseconds, taken by the
# shell around its process, into FILE.
timed='out=$1 && shift && start=$(date +%s%N) && "$@" && end=$(date +%s%N) && echo $(( (end - start) / 1000 )) >"$out"'

fail() {
  echo "dfu bench: $*" >&2
  echo "dfu bench: FAILED" >&2
  exit 1
}

# The image must be in flash at 0x08040000 (0x40000 into the dump).
check_dump() {
  cmp -s -n "$size" -i 262144:0 "$1" "$image" || fail "$2 did not leave the image in flash"
}

field() { sed -n "s/^$1: \([0-9.]*\).*/\1/p" <<<"$2"; }

# Rounds of ours and theirs in turn, so that both meet the same machine;
# the medians count.
ROUNDS=${DFU_ROUNDS:-3}
ours_times=() theirs_times=() unverified_times=() round_trips=() transfer_times=() after_waits=()
read_backs=() read_back_floors=()
for ((round = 1; round <= ROUNDS; round++)); do
  ours=$("$BIN/kelo-sim" --scenario realistic --flash-dump "$work/ours.bin" -- \
    sh -c "$touch_controller && $BIN/dfu_bench probe 201 $size && timed() { $timed; } &&
           timed $work/ours.us $BIN/dfu_bench flash $work firmware/bench.bin") || fail "flash_image's run failed"
  check_dump "$work/ours.bin" flash_image
  "$BIN/kelo-sim" --scenario realistic --flash-dump "$work/theirs.bin" -- \
    sh -c "$touch_controller && timed() { $timed; } &&
           timed $work/theirs.us dfu-util -a 0 -s 0x08040000:leave -D $image >/dev/null 2>&1" >/dev/null ||
    fail "dfu-util's run failed"
  check_dump "$work/theirs.bin" dfu-util
  "$BIN/kelo-sim" --scenario realistic --flash-dump "$work/unverified.bin" -- \
    sh -c "$touch_controller && timed() { $timed; } &&
           timed $work/unverified.us $BIN/dfu_bench flash-unverified $work firmware/bench.bin" >/dev/null ||
    fail "flash_image's run without the read-back failed"
  check_dump "$work/unverified.bin" "flash_image without the read-back"
  unverified_times+=("$(cat "$work/unverified.us")")
  rtt=$(field dfu_getstatus_median_ms "$ours")
  read_backs+=("$(field dfu_read_back_s "$ours")")
  read_back_floors+=("$(awk -v w="$(field dfu_read_back_wait_s "$ours")" -v n="$(field dfu_read_back_transfers_needed "$ours")" \
    -v rtt="$rtt" 'BEGIN { printf "%.6f", w + n * rtt / 1000 }')")
  ours_times+=("$(cat "$work/ours.us")") theirs_times+=("$(cat "$work/theirs.us")")
  round_trips+=("$(field dfu_getstatus_median_ms "$ours")") transfer_times+=("$(field dfu_transfer_time_s "$ours")")
  after_waits+=("$(field dfu_getstatus_after_wait_median_ms "$ours")")
  rm -f "$work/ours.us" "$work/theirs.us" "$work/unverified.us"
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

mixed=$("$BIN/kelo-sim" --scenario boot --flash-dump "$work/mixed.bin" -- \
  sh -c "$BIN/dfu_bench probe 1 $size && $BIN/dfu_bench flash $work firmware/bench.bin") ||
  fail "flash_image's run on the mixed layout failed"
check_dump "$work/mixed.bin" "flash_image (mixed layout)"

ours_us=$(median "${ours_times[@]}")
theirs_us=$(median "${theirs_times[@]}")
round_trip_ms=$(median "${round_trips[@]}")
wait_s=$(field dfu_device_wait_s "$ours")
needed=$(field dfu_transfers_needed "$ours")
unverified_us=$(median "${unverified_times[@]}")
read_back_s=$(median "${read_backs[@]}")
read_back_floor_s=$(median "${read_back_floors[@]}")
for value in "$ours_us" "$theirs_us" "$round_trip_ms" "$wait_s" "$needed" "$unverified_us" "$read_back_s" \
  "$read_back_floor_s"; do
  [ -n "$value" ] || fail "a figure is missing from the runs' output"
done
awk -v ours_us="$ours_us" -v theirs_us="$theirs_us" -v rtt_ms="$round_trip_ms" -v wait_s="$wait_s" \
  -v needed="$needed" 'BEGIN {
  ours = ours_us / 1e6; theirs = theirs_us / 1e6
  floor = wait_s + needed * rtt_ms / 1000
  printf "dfu_time_s: %.3f s\n", ours
  printf "dfu_util_time_s: %.3f s\n", theirs
  printf "dfu_vs_dfu_util: %.3f x\n", ours / theirs
  printf "dfu_getstatus_median_ms: %.3f ms\n", rtt_ms
  printf "dfu_transfer_floor_s: %.3f s\n", floor
  printf "dfu_vs_transfer_floor: %.3f x\n", ours / floor
}'
echo "dfu_transfers: $(field dfu_transfers "$ours") transfers"
echo "dfu_transfers_needed: $needed transfers"
echo "dfu_transfer_time_s: $(median "${transfer_times[@]}") s"
echo "dfu_getstatus_after_wait_median_ms: $(median "${after_waits[@]}") ms"
awk -v v="$ours_us" -v u="$unverified_us" -v r="$read_back_s" -v f="$read_back_floor_s" 'BEGIN {
  printf "dfu_unverified_time_s: %.3f s\n", u / 1e6
  printf "dfu_verify_overhead: %.3f x\n", v / u
  printf "dfu_read_back_s: %.3f s\n", r
  printf "dfu_read_back_floor_s: %.3f s\n", f
  printf "dfu_verify_vs_floor: %.3f x\n", r / f
}'
echo "dfu_erase_commands: $(field dfu_erase_commands "$mixed") commands"
echo "dfu_sectors_touched: $(field dfu_sectors_touched "$mixed") sectors"
