#!/usr/bin/env bash
# kelo-reset against controllers emulated at the OS level (real
# libserialport and libusb under kelo-sim): exit status, output, and the
# program image in each dumped flash where the reset succeeded.
#
#   kelo_reset_system.sh SCENARIO KELO_SIM KELO_RESET RESOURCE_DIR
#
# SCENARIO: normal, boot, stranded, stranded-beside-two, no-upload,
# silent-write-fault, touch-fails,
# memory-error, no-return, interrupt, list-and-usage, all-three,
# setup-cut-short, watch, watch-stranded, diagnose, board-on-a-terminal. RESOURCE_DIR is
# the folder beside the executable, whose
# firmware/ holds the images and their SHA256SUMS. Where the reset needs the user (a press of the
# reset button), the script acts as the user through kelo-sim's control FIFO
# once kelo-reset asks for it.
set -euo pipefail
scenario=$1 kelo_sim=$2 kelo_reset=$3 resources=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The setup image's reports at a fifth of the demo's pace.
export KELO_SIM_TIME_SCALE=${KELO_SIM_TIME_SCALE:-0.2}
export KELO_RESET="$kelo_reset" RESOURCES="$resources"

fail() {
  echo "FAIL: $*" >&2
  echo "--- output" >&2
  cat "$work/out.txt" >&2 || true
  exit 1
}

# The dump starts at the flash base, 0x08000000; the image at 0x08040000.
holds_program() {
  local program="$resources/firmware/program.bin"
  cmp -s -n "$(stat -c %s "$program")" -i $((0x40000)):0 "$1" "$program"
}

expect_line() {  # a fixed text somewhere in the output
  grep -qF -- "$1" "$work/out.txt" || fail "no line with \"$1\""
}

# Runs kelo-reset under kelo-sim; stdout to out.txt; the exit status in $status.
sim() {
  status=0
  "$kelo_sim" "$@" > "$work/out.txt" 2> "$work/err.txt" || status=$?
  cat "$work/out.txt"
}

# A program for kelo-sim, run as `user.sh WAIT_FOR ACT ARGS...`: kelo-reset
# ARGS in the background; when its output shows WAIT_FOR, ACT happens (a
# control line to the FIFO, or SIGINT to kelo-reset); exits with its status.
acting_user() {
  cat > "$work/user.sh" <<'SCRIPT'
#!/usr/bin/env bash
wait_for=$1 act=$2; shift 2
"$KELO_RESET" "$@" > "$OUT" &
pid=$!
for _ in $(seq 1 600); do
  if grep -qF -- "$wait_for" "$OUT" 2>/dev/null; then
    if [ "$act" = SIGINT ]; then kill -INT "$pid"; else echo "$act" > "$KELO_SIM_CONTROL"; fi
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
wait "$pid"
SCRIPT
  chmod +x "$work/user.sh"
  echo "$work/user.sh"
}

export OUT="$work/reset.txt"
case "$scenario" in
  normal)
    sim --scenario normal --flash-dump "$work/flash.bin" -- "$kelo_reset" --yes --resources "$resources"
    [ "$status" = 0 ] || fail "exit status $status, expected 0"
    expect_line "found /dev/ttyACM0  serial"
    expect_line "[setup image] done"
    expect_line "[status reports] MemoryInitSuccess"
    expect_line "[program image] done"
    expect_line "reset done in"
    holds_program "$work/flash.bin" || fail "the flash does not hold firmware/program.bin"
    ;;
  boot)
    sim --scenario boot --flash-dump "$work/flash.bin" -- \
      "$(acting_user)" "press its reset button once" "press-reset 1" --yes --resources "$resources"
    cp "$OUT" "$work/out.txt"; cat "$OUT"
    [ "$status" = 0 ] || fail "exit status $status, expected 0"
    expect_line "boot mode  USB 1-1"
    expect_line ">>> the controller is in its boot loader: press its reset button once"
    expect_line "[normal mode] done"
    expect_line "reset done in"
    holds_program "$work/flash.bin" || fail "the flash does not hold firmware/program.bin"
    ;;
  stranded)
    # Left in its boot loader with nothing valid to start: the press brings
    # it back there, and the setup image is written directly.
    sim --scenario stranded --flash-dump "$work/flash.bin" -- \
      "$(acting_user)" "press its reset button once" "press-reset 1" --yes --resources "$resources"
    cp "$OUT" "$work/out.txt"; cat "$OUT"
    [ "$status" = 0 ] || fail "exit status $status, expected 0"
    expect_line "the controller came back in its boot loader: it has no valid firmware to start"
    ! grep -qF "[boot mode]" "$work/out.txt" || fail "a touch was tried on the boot loader"
    expect_line "reset done in"
    holds_program "$work/flash.bin" || fail "the flash does not hold firmware/program.bin"
    ;;
  stranded-beside-two)
    sim --scenario normal,stranded,normal --flash-dump "$work/flash.bin" -- \
      "$(acting_user)" "press its reset button once" "controller 2 press-reset 1" --all --yes \
      --resources "$resources"
    cp "$OUT" "$work/out.txt"; cat "$OUT"
    [ "$status" = 0 ] || fail "exit status $status, expected 0"
    expect_line "/dev/ttyACM3: the controller came back in its boot loader"
    [ "$(grep -cE '^1-[0-9]+ +/dev/ttyACM[0-9]+ +[^ ]+ +done +[0-9.]+ s$' "$work/out.txt")" = 3 ] || fail "not three rows done"
    for i in 1 2 3; do
      holds_program "$work/flash.bin.$i" || fail "controller $i: the flash does not hold firmware/program.bin"
    done
    ;;
  no-upload)
    sim --scenario no-upload --flash-dump "$work/flash.bin" -- "$kelo_reset" --yes --resources "$resources"
    [ "$status" = 0 ] || fail "exit status $status, expected 0"
    expect_line "setup image not verified: the boot loader does not allow reading the flash back"
    expect_line "program image not verified: the boot loader does not allow reading the flash back"
    holds_program "$work/flash.bin" || fail "the flash does not hold firmware/program.bin"
    ;;
  silent-write-fault)
    sim --scenario silent-write-fault -- "$kelo_reset" --yes --resources "$resources"
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    expect_line "reset failed in setup image: UploadError"
    ! grep -qF "not verified" "$work/out.txt" || fail "a verified boot loader was said to be unverified"
    ;;
  write-error)
    # A DFU error in the middle of the setup image: the last line says what
    # the boot loader answered and where, as the run log does; in text and
    # in JSON (each on a controller of its own: the first is left in its
    # boot loader, its image not ended).
    for form in text json; do
      cat > "$work/armed.sh" <<SCRIPT
#!/usr/bin/env bash
echo "at data-block 33 dfu-error errWRITE" > "\$KELO_SIM_CONTROL"
"\$KELO_RESET" --yes $([ "$form" = json ] && echo --json) --resources "\$RESOURCES"
SCRIPT
      chmod +x "$work/armed.sh"
      sim --scenario normal -- "$work/armed.sh"
      [ "$status" = 1 ] || fail "$form: exit status $status, expected 1"
      if [ "$form" = text ]; then
        expect_line "reset failed in setup image: UploadError (the image download failed: device answered errWRITE in dfuERROR while writing 0x08050000"
      else
        grep -qE '"cause":"[^"]*errWRITE in dfuERROR while writing 0x08050000' "$work/out.txt" ||
          fail "no JSON cause naming errWRITE at 0x08050000"
      fi
    done
    ;;
  touch-fails)
    sim --scenario touch-fails --flash-dump "$work/flash.bin" -- \
      "$(acting_user)" "press its reset button twice" "press-reset 2" --yes --resources "$resources"
    cp "$OUT" "$work/out.txt"; cat "$OUT"
    [ "$status" = 0 ] || fail "exit status $status, expected 0"
    expect_line "[boot mode by hand] ..."
    expect_line ">>> the controller did not switch by itself: press its reset button twice, quickly"
    expect_line "reset done in"
    holds_program "$work/flash.bin" || fail "the flash does not hold firmware/program.bin"
    ;;
  memory-error)
    # The first run stops at the report; run again (as the wizard's "Try
    # again" does), the setup image succeeds the second time.
    cat > "$work/twice.sh" <<'SCRIPT'
#!/usr/bin/env bash
"$KELO_RESET" --yes --resources "$RESOURCES"; echo "first run: $?"
"$KELO_RESET" --yes --resources "$RESOURCES"; echo "second run: $?"
SCRIPT
    chmod +x "$work/twice.sh"
    sim --scenario memory-error --flash-dump "$work/flash.bin" -- "$work/twice.sh"
    expect_line "[status reports] MemoryInitError"
    expect_line "reset failed in status reports: the setup image reported MemoryInitError"
    expect_line "first run: 1"
    expect_line "second run: 0"
    holds_program "$work/flash.bin" || fail "the flash does not hold firmware/program.bin"
    ;;
  no-return)
    sim --scenario no-return --flash-dump "$work/flash.bin" -- "$kelo_reset" --yes --resources "$resources"
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    expect_line "reset failed in program image: the controller did not come back after the program image (FirmwareInstallError)"
    holds_program "$work/flash.bin" || fail "the flash does not hold firmware/program.bin"
    ;;
  interrupt)
    sim --scenario normal -- \
      "$(acting_user)" '"step":"status-reports","status":"started"' SIGINT --yes --json --resources "$resources"
    cp "$OUT" "$work/out.txt"; cat "$OUT"
    [ "$status" = 130 ] || fail "exit status $status, expected 130"
    expect_line '"result":"interrupted","step":"status-reports"'
    ;;
  list-and-usage)
    XDG_STATE_HOME="$work/state" sim --scenario normal -- "$kelo_reset" --list
    [ "$status" = 0 ] || fail "--list: exit status $status, expected 0"
    [ -z "$(ls -A "$work/state/kelo-factory-reset/logs" 2>/dev/null)" ] || fail "--list wrote a run log"
    expect_line "PORT          SERIAL"
    grep -qE '^/dev/ttyACM0 +[^ ]+ +normal +[A-Za-z]+ +1-1$' "$work/out.txt" || fail "--list: no row for /dev/ttyACM0"
    sim --scenario normal -- "$kelo_reset" --list --json
    expect_line '"port":"/dev/ttyACM0"'
    expect_line '"usbPath":"1-1"'
    sim --scenario normal -- "$kelo_reset" --frobnicate
    [ "$status" = 2 ] || fail "unknown option: exit status $status, expected 2"
    sim --scenario normal --flash-dump "$work/flash.bin" -- "$kelo_reset" --resources "$resources"
    [ "$status" = 2 ] || fail "no terminal and no --yes: exit status $status, expected 2"
    expect_line "refusing to erase without a confirmation"
    ! holds_program "$work/flash.bin" || fail "the flash was written without confirmation"
    sim --scenario normal -- "$kelo_reset" --yes --port /dev/ttyACM9 --resources "$resources"
    [ "$status" = 3 ] || fail "--port of no controller: exit status $status, expected 3"
    expect_line "no controller found: no controller on /dev/ttyACM9; attached: /dev/ttyACM0 (serial "
    ;;
  all-three)
    sim --scenario normal --controllers 3 --flash-dump "$work/flash.bin" -- \
      "$kelo_reset" --all --yes --resources "$resources"
    [ "$status" = 0 ] || fail "exit status $status, expected 0"
    expect_line "USB PATH  PORT"
    rows=$(grep -E '^1-[0-9]+ +/dev/ttyACM[0-9]+ +[^ ]+ +done +[0-9.]+ s$' "$work/out.txt" | cut -d' ' -f1)
    [ "$rows" = "$(printf '1-1\n1-2\n1-3')" ] || fail "not three rows done in the order of their USB paths: $rows"
    for i in 1 2 3; do
      holds_program "$work/flash.bin.$i" || fail "controller $i: the flash does not hold firmware/program.bin"
    done
    ;;
  watch)
    # A station: three controllers plugged in are reset at once; one
    # unplugged and plugged back is reset again, the others are not; Ctrl-C
    # ends it with 130 and the totals, and the report holds four complete
    # records. The run log of the same run is in the user's log folder.
    cat > "$work/station.sh" <<'SCRIPT'
#!/usr/bin/env bash
"$KELO_RESET" --watch --yes --report "$REPORT" --resources "$RESOURCES" > "$OUT" 2>&1 &
pid=$!
done_count() { grep -c "reset done in" "$OUT" 2>/dev/null; }
until_done() {  # COUNT
  for _ in $(seq 1 900); do
    [ "$(done_count)" -ge "$1" ] && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
until_done 3 || { kill -INT "$pid"; wait "$pid"; exit 90; }
echo "controller 2 unplug" > "$KELO_SIM_CONTROL"
sleep 1
echo "controller 2 plug" > "$KELO_SIM_CONTROL"
until_done 4 || { kill -INT "$pid"; wait "$pid"; exit 91; }
sleep 1  # nothing else is reset meanwhile
kill -INT "$pid"
wait "$pid"
SCRIPT
    chmod +x "$work/station.sh"
    export REPORT="$work/report.jsonl" XDG_STATE_HOME="$work/state"
    sim --scenario normal --controllers 3 --flash-dump "$work/flash.bin" -- "$work/station.sh"
    cp "$OUT" "$work/out.txt"; cat "$OUT"
    [ "$status" = 130 ] || fail "exit status $status, expected 130"
    [ "$(grep -c "reset done in" "$work/out.txt")" = 4 ] || fail "not four resets done"
    expect_line "4 controllers reset: 4 done"
    [ "$(grep -c '^1-2 ' "$work/out.txt")" = 2 ] || fail "the replugged controller is not in the table twice"
    python3 - "$REPORT" <<'PY' || fail "the report does not hold four complete records"
import json, sys
records = [json.loads(line) for line in open(sys.argv[1])]
assert len(records) == 4, len(records)
keys = {"serial", "model", "usbPath", "port", "started", "finished", "result", "error", "cause", "verified",
        "setupSha256", "programSha256"}
for record in records:
    assert keys <= record.keys(), record
    assert record["result"] == "done" and record["verified"] is True, record
    assert len(record["setupSha256"]) == 64 and record["started"].endswith("Z"), record
assert sorted(r["usbPath"] for r in records) == ["1-1", "1-2", "1-2", "1-3"], records
PY
    for i in 1 2 3; do
      holds_program "$work/flash.bin.$i" || fail "controller $i: the flash does not hold firmware/program.bin"
    done
    log=$(ls "$work/state/kelo-factory-reset/logs/"run-*.log) || fail "no run log"
    grep -q "start: kelo-reset .* --watch" "$log" || fail "the run log does not start with the command"
    grep -q "result: /dev/ttyACM[0-9]*: reset done" "$log" || fail "the run log has no result"
    grep -q "end: exit status 130" "$log" || fail "the run log does not end with the exit status"
    ;;
  watch-stranded)
    # A controller plugged in with nothing valid to start is reset like any
    # other: one press, then the setup image written directly.
    cat > "$work/station.sh" <<'SCRIPT'
#!/usr/bin/env bash
"$KELO_RESET" --watch --yes --resources "$RESOURCES" > "$OUT" 2>&1 &
pid=$!
pressed=0
for _ in $(seq 1 900); do
  if [ "$pressed" = 0 ] && grep -qF "press its reset button once" "$OUT"; then
    echo "press-reset 1" > "$KELO_SIM_CONTROL"
    pressed=1
  fi
  grep -qF "reset done in" "$OUT" && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -INT "$pid"
wait "$pid"
SCRIPT
    chmod +x "$work/station.sh"
    sim --scenario stranded --flash-dump "$work/flash.bin" -- "$work/station.sh"
    cp "$OUT" "$work/out.txt"; cat "$OUT"
    [ "$status" = 130 ] || fail "exit status $status, expected 130"
    expect_line "the controller came back in its boot loader"
    expect_line "1 controller reset: 1 done"
    holds_program "$work/flash.bin" || fail "the flash does not hold firmware/program.bin"
    ;;
  board-on-a-terminal)
    # On a pseudo-terminal (script(1), of the essential bsdutils) --all
    # draws the live board, redrawn in place by going up over its lines:
    # never more than three slots and the totals. The last redraw shows
    # each slot done, and the closing table follows.
    command=$(printf '%q ' "$kelo_sim" --scenario normal --controllers 3 --flash-dump "$work/flash.bin" -- \
      "$kelo_reset" --all --yes --resources "$resources")
    status=0
    script -qec "$command" /dev/null < /dev/null | tr -d '\r' > "$work/out.txt" || status=$?
    cat -v "$work/out.txt"
    [ "$status" = 0 ] || fail "exit status $status, expected 0"
    up=$'\e[4A'
    grep -qF -- "$up" "$work/out.txt" || fail "no redraw going up over the board's four lines"
    ! grep -qE $'\e\\[([5-9]|[0-9]{2,})A' "$work/out.txt" || fail "a redraw going up over more than the board"
    out=$(cat "$work/out.txt")
    last=${out##*"$up"}
    for i in 1 2 3; do
      grep -qE "^"$'\e'"\[2K1-$i +/dev/ttyACM[0-9]+ +[^ ]+ +done in [0-9.]+ s$" <<< "$last" ||
        fail "the last redraw does not show slot 1-$i done"
    done
    grep -qE "^"$'\e'"\[2K3 done$" <<< "$last" || fail "the last redraw's totals are not \"3 done\""
    expect_line "USB PATH  PORT"
    for i in 1 2 3; do
      holds_program "$work/flash.bin.$i" || fail "controller $i: the flash does not hold firmware/program.bin"
    done
    ;;
  setup-cut-short)
    # A setup image cut short beside the list of the shipped ones: refused
    # before anything is erased, the flash as a run that does nothing leaves it.
    cp -r "$resources/firmware" "$work/firmware"
    head -c 100000 "$resources/firmware/setup.bin" > "$work/firmware/setup.bin"
    sim --scenario normal --flash-dump "$work/untouched.bin" -- true
    sim --scenario normal --flash-dump "$work/flash.bin" -- "$kelo_reset" --yes --resources "$work"
    [ "$status" = 1 ] || fail "exit status $status, expected 1"
    last=$(tail -n 1 "$work/out.txt")
    [[ "$last" == "reset failed in setup image: InvalidHash ("*"firmware/setup.bin"*")" ]] ||
      fail "the last line names neither InvalidHash nor firmware/setup.bin: $last"
    ! grep -qF "[setup image] 25%" "$work/out.txt" || fail "the image was written"
    cmp -s "$work/untouched.bin" "$work/flash.bin" || fail "the flash changed"
    ;;
  diagnose)
    # What the tool sees, through the real libserialport and libusb: both
    # controllers' ports with VID, PID, serial number and USB path, their
    # USB devices, the driver check; nothing opened, no flash changed, and
    # no run log written (nor an old one deleted to make room).
    logs="${XDG_STATE_HOME:-$HOME/.local/state}/kelo-factory-reset/logs"
    logs_before=$(ls -A "$logs" 2>/dev/null || true)
    sim --scenario normal --controllers 2 --flash-dump "$work/untouched.bin" -- true
    sim --scenario normal --controllers 2 --flash-dump "$work/flash.bin" -- "$kelo_reset" --diagnose
    [ "$status" = 0 ] || fail "--diagnose: exit status $status, expected 0"
    expect_line "Serial ports:"
    grep -qE '^  /dev/ttyACM[0-9]+ +2341 +0064 +KV-000001 +1-1 +normal mode \(Lumo\)$' "$work/out.txt" ||
      fail "--diagnose: no row for the first controller's port"
    grep -qE '^  /dev/ttyACM[0-9]+ +2341 +0064 +KV-000002 +1-2 +normal mode \(Lumo\)$' "$work/out.txt" ||
      fail "--diagnose: no row for the second controller's port"
    grep -qE '^  1-1 +2341 +0064 +normal mode \(Lumo\)$' "$work/out.txt" || fail "--diagnose: no USB device at 1-1"
    grep -qE '^  1-2 +2341 +0064 +normal mode \(Lumo\)$' "$work/out.txt" || fail "--diagnose: no USB device at 1-2"
    grep -qE '^Driver check: (installed|missing)$' "$work/out.txt" || fail "--diagnose: no driver check answer"
    expect_line "Run logs: "
    for i in 1 2; do
      cmp -s "$work/untouched.bin.$i" "$work/flash.bin.$i" || fail "--diagnose: controller $i's flash changed"
    done
    sim --scenario normal,boot --controllers 2 -- "$kelo_reset" --diagnose --json
    [ "$status" = 0 ] || fail "--diagnose --json: exit status $status, expected 0"
    python3 -c '
import json, sys
report = json.loads(open(sys.argv[1]).read())
for member in ("system", "serialPorts", "usbDevices", "driverCheck", "webView2Runtime", "logFolder", "errors"):
    assert member in report, "no member " + member
ports = {port["usbPath"]: port for port in report["serialPorts"]}
assert ports["1-1"]["vid"] == "2341" and ports["1-1"]["pid"] == "0064", ports
assert ports["1-1"]["serial"] == "KV-000001" and ports["1-1"]["controller"]["mode"] == "normal", ports
assert ports["1-2"]["pid"] == "0364" and ports["1-2"]["controller"]["mode"] == "boot", ports
modes = sorted((device["usbPath"], device["mode"]) for device in report["usbDevices"])
assert modes == [("1-1", "normal"), ("1-2", "boot")], modes
assert report["errors"] == {}, report["errors"]
' "$work/out.txt" || fail "--diagnose --json: not the report expected"
    [ "$(ls -A "$logs" 2>/dev/null || true)" = "$logs_before" ] || fail "--diagnose: the run logs' folder changed"
    ;;
  *)
    echo "no scenario $scenario" >&2
    exit 2
    ;;
esac
echo "PASS: $scenario"
