#!/usr/bin/env bash
# The unmodified kelo-reset against the real Linux USB stack: Debian 12's own
# kernel booted in QEMU (software emulation), the controllers played by
# kelo-gadget through FunctionFS on dummy_hcd, the real USB core, cdc_acm,
# usbfs and udev with the project's rule, kelo-reset run as an ordinary
# user (tests/kernel-usb/guest_cases.sh has the cases). The guest and its
# kernel are made once and cached (scripts/kernel-usb/guest-image.sh).
# Each case's output, the gadget's journal and the guest's console stay in
# BUILD/artifacts/kernel-usb/.
# group: kernel-usb  (a machine of its own that mostly waits on the controller's timings)
set -uo pipefail
cd "$(dirname "$0")/../.."
BUILD=${BUILD:-build}
checkout=$PWD
cases=(healthy stranded two_controllers no_upload pulled_in_setup_write pulled_in_status_link
  exclusive_flag port_held wrong_touch_ignored)
[ -z "${KERNEL_USB_CASES:-}" ] || read -r -a cases <<<"$KERNEL_USB_CASES"

finish() { # passed failed
  echo "kernel-usb: $1 passed, $2 failed"
  [ "$2" -eq 0 ]
  exit
}

for tool in qemu-system-x86_64 busybox depmod cpio setfacl /lib/systemd/systemd-udevd; do
  if ! command -v "$tool" >/dev/null; then
    echo "kernel-usb: $tool is missing (scripts/deps/kernel-usb.apt)" >&2
    finish 0 ${#cases[@]}
  fi
done
for program in kelo-gadget kelo-reset; do
  if [ ! -x "$BUILD/bin/$program" ]; then
    echo "kernel-usb: $BUILD/bin/$program is not built" >&2
    finish 0 ${#cases[@]}
  fi
done
# The ordinary user in the guest reads the checkout through the host's root.
if [ "$(id -u)" -eq 0 ] && ! setpriv --reuid=4242 --regid=4242 --clear-groups test -x "$BUILD/bin/kelo-reset"; then
  echo "kernel-usb: an ordinary user cannot run $checkout/$BUILD/bin/kelo-reset (a folder above it closed to others?)" >&2
  finish 0 ${#cases[@]}
fi

if ! image=$(bash scripts/kernel-usb/guest-image.sh); then
  echo "kernel-usb: the guest could not be made" >&2
  finish 0 ${#cases[@]}
fi
artifacts=$checkout/$BUILD/artifacts/kernel-usb
rm -rf "$artifacts"
mkdir -p "$artifacts"
cat >"$artifacts/guest-command" <<EOF
exec bash "$checkout/tests/kernel-usb/guest_cases.sh" "$checkout" "$BUILD" /run/kelo/share ${cases[*]}
EOF

echo "--- guest: $(cat "$image/kernel-package"), cases: ${cases[*]}"
# Two dummy_hcd buses: two controllers at once, each on its own.
bash scripts/kernel-usb/boot-guest.sh "$image" "$artifacts" 2 $((60 + 90 * ${#cases[@]})) \
  >"$artifacts/console.txt" 2>&1
status=$?
grep -E '^(PASS|FAIL) ' "$artifacts/console.txt" || true

passed=0
failed=0
for name in "${cases[@]}"; do
  if grep -q "^PASS $name " "$artifacts/results" 2>/dev/null; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    grep -q "^FAIL $name:" "$artifacts/results" 2>/dev/null || echo "FAIL $name: did not run to its end"
    for file in out.txt journal.txt gadget.err; do
      [ -s "$artifacts/$name/$file" ] || continue
      echo "    --- $name/$file (last lines)"
      tail -n 25 "$artifacts/$name/$file" | sed 's/^/    /'
    done
  fi
done
if [ "$status" -ne 0 ]; then
  echo "kernel-usb: the guest ended with status $status; its console's last lines:"
  tail -n 30 "$artifacts/console.txt"
  [ "$failed" -gt 0 ] || failed=1
fi
finish "$passed" "$failed"
