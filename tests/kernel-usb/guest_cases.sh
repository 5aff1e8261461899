#!/usr/bin/env bash
# The kernel-usb suite's cases, inside its guest (scripts/kernel-usb/): the
# real kernel's USB core, cdc_acm, usbfs and udev, the controllers played by
# kelo-gadget on dummy_hcd, and the unmodified kelo-reset run as an ordinary
# user with what the project's udev rule grants.
#
#   guest_cases.sh CHECKOUT BUILD SHARE [CASE...]
#
# Runs as root in the guest. Each case adds "PASS NAME" or "FAIL NAME: WHY"
# to SHARE/results, and leaves its output, the gadget's journal and the
# flash dumps in SHARE/NAME/.
set -uo pipefail
checkout=$1 build=$2 share=$3
shift 3
bin=$checkout/$build/bin
# kelo-reset and its firmware/ beside it, as the build lays them out, copied
# where the ordinary user can reach them: the checkout may lie below a
# folder closed to others (root's home, say), which the guest shows as it is.
user_bin=/run/kelo/program
mkdir -p "$user_bin"
cp "$bin/kelo-reset" "$user_bin/"
cp -r "$bin/firmware" "$user_bin/"
chmod -R a+rX "$user_bin"
resources=$user_bin
program=$checkout/resources/firmware/program.bin
setup_image=$checkout/resources/firmware/setup.bin
results=$share/results
: >"$results"

# The ordinary user: no root, no groups, a home of its own on the guest's /run.
user_id=4242
home=/run/kelo/user
mkdir -p "$home"/{state,cache,config,tmp} /run/kelo/tmp
chown -R "$user_id:$user_id" "$home"
export TMPDIR=/run/kelo/tmp
# The scenarios' timings at a fifth of the demo's, as the other suites run them.
time_scale=0.2

# udev with the project's rule. 73-seat-late.rules turns the rule's
# "uaccess" tag into an ACL for the user at the seat; the guest has no seat
# and no logind, so a rule of its own gives that ACL to the ordinary user.
start_udev() {
  mkdir -p /run/udev/rules.d
  cp "$checkout/resources/udev/60-kelo-vostrel.rules" /run/udev/rules.d/
  cat >/run/udev/rules.d/73-kelo-guest-seat.rules <<EOF
TAG=="uaccess", ENV{MAJOR}!="", RUN+="/usr/bin/setfacl -m u:$user_id:rw \$env{DEVNAME}"
EOF
  /lib/systemd/systemd-udevd --daemon --resolve-names=never 2>/dev/null
  udevadm trigger --action=add >/dev/null 2>&1
  udevadm settle --timeout=30
}

# A command as that user; exec'd, so that $! of one started in the
# background is the command itself.
user_prefix=(setpriv --reuid="$user_id" --regid="$user_id" --clear-groups
  env -i PATH=/usr/bin:/bin HOME="$home" USER=kelo LOGNAME=kelo XDG_STATE_HOME="$home/state"
  XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" TMPDIR="$home/tmp")
as_user() { "${user_prefix[@]}" "$@"; }

case_dir=""
verdict=""
fail() {
  [ -n "$verdict" ] || verdict="FAIL $case_name: $*"
}

# kelo-gadget with the scenario(s); returns once every controller is on the
# bus and udev has dealt with it.
start_gadget() { # SCENARIOS CONTROLLERS
  local scenarios=$1 count=$2
  "$bin/kelo-gadget" --scenario "$scenarios" --controllers "$count" --time-scale "$time_scale" \
    --journal "$case_dir/journal.txt" --flash-dump "$case_dir/flash.bin" --control /run/kelo/control \
    2>"$case_dir/gadget.err" &
  gadget_pid=$!
  local i
  for i in $(seq 1 200); do
    [ "$(grep -c ' on the bus ' "$case_dir/journal.txt" 2>/dev/null)" -ge "$count" ] && break
    kill -0 "$gadget_pid" 2>/dev/null || break
    sleep 0.05
  done
  for i in $(seq 1 200); do
    [ "$(ls /dev/ttyACM* 2>/dev/null | wc -l)" -ge "$count" ] && break
    sleep 0.05
  done
  udevadm settle --timeout=30
}

stop_gadget() {
  kill -TERM "$gadget_pid" 2>/dev/null
  wait "$gadget_pid" || fail "kelo-gadget ended with status $? ($(tail -n 1 "$case_dir/gadget.err"))"
  udevadm settle --timeout=30
}

control() { echo "$*" >/run/kelo/control; }

# The person plugs the cable back in: once the controller is on the bus
# again and udev has given the user its nodes.
plug_back() {
  local before i
  before=$(grep -c ' on the bus ' "$case_dir/journal.txt")
  control plug
  for i in $(seq 1 200); do
    [ "$(grep -c ' on the bus ' "$case_dir/journal.txt")" -gt "$before" ] && break
    sleep 0.05
  done
  for i in $(seq 1 200); do
    ls /dev/ttyACM* >/dev/null 2>&1 && break
    sleep 0.05
  done
  udevadm settle --timeout=30
}

# kelo-reset ARGS as the ordinary user, its output in out.txt (appended), its
# status in $status. With --when TEXT ACTION first, ACTION (a control line)
# happens once the output shows TEXT.
reset_status=0
run_reset() {
  local when="" action=""
  if [ "$1" = --when ]; then
    when=$2 action=$3
    shift 3
  fi
  local out=$case_dir/out.txt
  as_user timeout 150 "$user_bin/kelo-reset" "$@" >>"$out" 2>&1 &
  local pid=$!
  if [ -n "$when" ]; then
    while kill -0 "$pid" 2>/dev/null; do
      if grep -qF -- "$when" "$out"; then
        control "$action"
        break
      fi
      sleep 0.05
    done
  fi
  reset_status=0
  wait "$pid" || reset_status=$?
}

expect_line() { # TEXT [FILE]
  grep -qF -- "$1" "${2:-$case_dir/out.txt}" || fail "no line with \"$1\" in $(basename "${2:-out.txt}")"
}

holds_program() { # FLASH_DUMP
  cmp -s -n "$(stat -c %s "$program")" -i $((0x40000)):0 "$1" "$program"
}

# The touch as the wire carried it: 1200 8N1 with DTR low, nothing written.
touched_right() {
  expect_line "touch: at SET_LINE_CODING 1200 8N1, DTR low since it fell at 9600 baud" "$case_dir/journal.txt"
  ! grep -q "bytes came while DTR was down" "$case_dir/journal.txt" || fail "the touch wrote to the port"
}

# An image the boot loader took was read back whole, when it allows that:
# one enumeration sent at least the image's size up with UPLOAD.
read_back() { # IMAGE
  local size
  size=$(stat -c %s "$1")
  sed -nE 's/.* dfu: .*UPLOAD [0-9]+.* ([0-9]+) bytes up$/\1/p' "$case_dir/journal.txt" |
    awk -v size="$size" '$1 >= size { found = 1 } END { exit !found }' ||
    fail "no enumeration read $(basename "$1") back with UPLOAD"
}

case_healthy() {
  start_gadget normal 1
  run_reset --yes --resources "$resources"
  stop_gadget
  [ "$reset_status" = 0 ] || fail "kelo-reset: exit status $reset_status, expected 0"
  expect_line "found /dev/ttyACM0  serial KV-000001  normal mode  Lumo  USB 1-1"
  expect_line "reset done in"
  touched_right
  read_back "$setup_image"
  read_back "$program"
  expect_line "[status reports] MemoryInitSuccess"
  holds_program "$case_dir/flash.bin" || fail "the flash does not hold firmware/program.bin"
}

case_stranded() {
  start_gadget stranded 1
  run_reset --when "press its reset button once" "press-reset 1" --yes --resources "$resources"
  stop_gadget
  [ "$reset_status" = 0 ] || fail "kelo-reset: exit status $reset_status, expected 0"
  expect_line "boot mode  USB 1-1"
  expect_line "the controller came back in its boot loader: it has no valid firmware to start"
  ! grep -qF "[boot mode]" "$case_dir/out.txt" || fail "a touch was tried on the boot loader"
  expect_line "reset done in"
  holds_program "$case_dir/flash.bin" || fail "the flash does not hold firmware/program.bin"
}

case_two_controllers() {
  start_gadget normal 2
  run_reset --all --yes --resources "$resources"
  stop_gadget
  [ "$reset_status" = 0 ] || fail "kelo-reset: exit status $reset_status, expected 0"
  [ "$(grep -cE '^[0-9]+-[0-9.]+ +/dev/ttyACM[0-9]+ +KV-00000[12] +done +[0-9.]+ s$' "$case_dir/out.txt")" = 2 ] ||
    fail "not two rows done"
  for i in 1 2; do
    holds_program "$case_dir/flash.bin.$i" || fail "controller $i: the flash does not hold firmware/program.bin"
    grep -q "^ *[0-9]* k$i touch: at SET_LINE_CODING 1200 8N1" "$case_dir/journal.txt" ||
      fail "controller $i was not touched at 1200 8N1"
  done
}

case_no_upload() {
  start_gadget no-upload 1
  run_reset --yes --resources "$resources"
  stop_gadget
  [ "$reset_status" = 0 ] || fail "kelo-reset: exit status $reset_status, expected 0"
  expect_line "setup image not verified: the boot loader does not allow reading the flash back"
  expect_line "program image not verified: the boot loader does not allow reading the flash back"
  ! grep -qE ' dfu: .*UPLOAD' "$case_dir/journal.txt" || fail "UPLOAD was asked of a boot loader that refuses it"
  holds_program "$case_dir/flash.bin" || fail "the flash does not hold firmware/program.bin"
}

# The cable out during the setup image's download, back in, and the reset
# run again (the wizard's "Try again"): it must end, and the second one
# succeed.
case_pulled_in_setup_write() {
  start_gadget normal 1
  run_reset --when "[setup image] 25%" "at data-block 20 unplug" --yes --resources "$resources"
  local first=$reset_status
  plug_back
  run_reset --yes --resources "$resources"
  stop_gadget
  [ "$first" = 1 ] || fail "first kelo-reset: exit status $first, expected 1"
  expect_line "reset failed in setup image"
  [ "$reset_status" = 0 ] || fail "second kelo-reset: exit status $reset_status, expected 0"
  expect_line "reset done in"
  holds_program "$case_dir/flash.bin" || fail "the flash does not hold firmware/program.bin"
}

# The cable out between two of the setup image's reports and back 1.5 s
# later: the status link finds the port again (a new enumeration, a new
# tty) and the reset goes on to its end.
case_pulled_in_status_link() {
  start_gadget normal 1
  run_reset --when "[status reports] CryptochipInitStart" "at status-step unplug back 1500" --yes \
    --resources "$resources"
  stop_gadget
  [ "$reset_status" = 0 ] || fail "kelo-reset: exit status $reset_status, expected 0"
  expect_line "reset done in"
  expect_line "[status reports] MemoryInitSuccess"
  grep -A1 " k1 off the bus" "$case_dir/journal.txt" | grep -q " on the bus .*, setup$" ||
    fail "the controller did not leave and come back while the setup image ran"
  holds_program "$case_dir/flash.bin" || fail "the flash does not hold firmware/program.bin"
}

# Another program holds the port, exclusively as kelo-reset itself opens it
# (TIOCEXCL); the perl one-liners are that program.
hold_port() { # FILE: says "held" there once it holds the port
  "${user_prefix[@]}" perl -e 'open(my $f, "+<", "/dev/ttyACM0") or die "open: $!";
    ioctl($f, 0x540C, 0) or die "TIOCEXCL: $!"; $| = 1; print "held\n"; sleep 60' >"$1" 2>&1 &
  holder=$!
  local i
  for i in $(seq 1 100); do
    grep -q held "$1" && return 0
    sleep 0.05
  done
  fail "the other program could not hold the port ($(cat "$1"))"
}

# What the exclusive flag is on a real cdc_acm tty: a second open is
# refused while the holder has the port, and the flag goes with the tty's
# last close, even when the holder never cleared it (TIOCNXCL).
case_exclusive_flag() {
  start_gadget normal 1
  hold_port "$case_dir/holder.txt"
  as_user perl -e 'open(my $f, "+<", "/dev/ttyACM0") and exit 1; exit($!{EBUSY} ? 0 : 2)' ||
    fail "a second open of the held port was not refused with EBUSY"
  kill "$holder"
  wait "$holder"
  as_user perl -e 'open(my $f, "+<", "/dev/ttyACM0") or die "open: $!"' 2>>"$case_dir/out.txt" ||
    fail "the port was still exclusive after its holder had closed it"
  stop_gadget
}

# The port held by another program while kelo-reset runs: the touch cannot
# open it, so kelo-reset asks for the double press, and the reset goes on.
case_port_held() {
  start_gadget normal 1
  hold_port "$case_dir/holder.txt"
  run_reset --when "press its reset button twice" "press-reset 2" --yes --resources "$resources"
  kill "$holder" 2>/dev/null
  wait "$holder" 2>/dev/null
  stop_gadget
  [ "$reset_status" = 0 ] || fail "kelo-reset: exit status $reset_status, expected 0"
  expect_line "[boot mode by hand] ..."
  # The first touch is the program image's, after the press.
  awk '/ control: press-reset 2/ { pressed = 1 } / touch: / && !pressed { touched = 1 } END { exit touched }' \
    "$case_dir/journal.txt" || fail "the held port was touched"
  expect_line "reset done in"
  holds_program "$case_dir/flash.bin" || fail "the flash does not hold firmware/program.bin"
}

# The gadget's rule is no rubber stamp: a port closed at 2400 baud (DTR
# dropped by the close) is no touch, and the controller stays.
case_wrong_touch_ignored() {
  start_gadget normal 1
  as_user stty -F /dev/ttyACM0 2400 hupcl >>"$case_dir/out.txt" 2>&1 || fail "stty could not open the port"
  local i
  for i in $(seq 1 100); do
    grep -q "SET_CONTROL_LINE_STATE DTR=0 .* at 2400" "$case_dir/journal.txt" && break
    sleep 0.05
  done
  stop_gadget
  expect_line "SET_LINE_CODING 2400 8N1" "$case_dir/journal.txt"
  expect_line "SET_CONTROL_LINE_STATE DTR=0 RTS=0 at 2400 8N1" "$case_dir/journal.txt"
  ! grep -q "touch:" "$case_dir/journal.txt" || fail "a close at 2400 baud was taken for a touch"
  [ "$(grep -c ' on the bus ' "$case_dir/journal.txt")" = 1 ] || fail "the controller restarted"
}

all_cases=(healthy stranded two_controllers no_upload pulled_in_setup_write pulled_in_status_link
  exclusive_flag port_held wrong_touch_ignored)
[ $# -gt 0 ] || set -- "${all_cases[@]}"

start_udev
for case_name in "$@"; do
  case_dir=$share/$case_name
  rm -rf "$case_dir"
  mkdir -p "$case_dir"
  chmod 777 "$case_dir"
  verdict=""
  started=$(cut -d' ' -f1 /proc/uptime)
  echo "--- $case_name"
  "case_$case_name"
  ended=$(cut -d' ' -f1 /proc/uptime)
  [ -n "$verdict" ] || verdict="PASS $case_name"
  echo "$verdict ($(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.1f s", b - a }'))" | tee -a "$results"
done
