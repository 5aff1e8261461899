#!/usr/bin/env bash
# Boots the kernel-usb guest once in QEMU (software emulation: TCG) and runs
# SHARE/guest-command in it (see guest-init.sh); the guest's console goes to
# standard output. SHARE is the guest's writable folder (/run/kelo/share in
# the guest). Exits with the command's status, read from SHARE/guest-status,
# or 125 when the guest never wrote one (it did not boot, or was cut off).
#
#   boot-guest.sh IMAGE_DIR SHARE UDCS SECONDS
#
# UDCS: how many dummy_hcd buses (and so gadgets) the guest has; SECONDS: how
# long the guest may run before QEMU is stopped.
set -euo pipefail
image=${1:?usage: boot-guest.sh IMAGE_DIR SHARE UDCS SECONDS}
share=$(realpath "${2:?}")
udcs=${3:?}
seconds=${4:?}
rm -f "$share/guest-status"
# The kernel's own messages only when they are warnings or worse.
timeout --kill-after=10 "$seconds" qemu-system-x86_64 -accel tcg -m 1024 -smp 2 -nographic -no-reboot \
  -nodefaults -serial stdio -kernel "$image/vmlinuz" -initrd "$image/initramfs.gz" \
  -append "console=ttyS0 loglevel=4 panic=-1 kelo.udcs=$udcs" \
  -virtfs local,path=/,mount_tag=hostroot,security_model=none,readonly=on,multidevs=remap \
  -virtfs "local,path=$share,mount_tag=share,security_model=none" </dev/null || true
if [ ! -s "$share/guest-status" ]; then
  echo "boot-guest: the guest ended without its status" >&2
  exit 125
fi
exit "$(cat "$share/guest-status")"
