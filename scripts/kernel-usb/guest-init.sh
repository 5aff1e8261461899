#!/bin/sh
# The first process of the kernel-usb guest (busybox). It loads the USB
# modules, shows this machine's own root read-only over 9p (so the guest runs
# the host's binaries and libraries unchanged), with the guest's own /proc,
# /sys, /dev and a writable /run, mounts the suite's writable share at
# /run/kelo/share and runs /run/kelo/share/guest-command there with bash.
# Writes the command's exit status to the share, then powers off: QEMU's own
# exit status says nothing about the guest.
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for module in 9pnet_virtio 9p configfs; do modprobe "$module"; done
udcs=$(sed -n 's/.*kelo\.udcs=\([0-9]*\).*/\1/p' /proc/cmdline)
modprobe dummy_hcd num="${udcs:-1}"
for module in libcomposite usb_f_fs cdc-acm; do modprobe "$module"; done

options=trans=virtio,version=9p2000.L,msize=262144
mount -t 9p -o "$options,ro,cache=loose" hostroot /host
mount -t proc proc /host/proc
mount -t sysfs sys /host/sys
mount -t configfs configfs /host/sys/kernel/config
mount -t devtmpfs dev /host/dev
mkdir -p /host/dev/pts /host/dev/shm
mount -t devpts devpts /host/dev/pts
mount -t tmpfs shm /host/dev/shm
mount -t tmpfs run /host/run
mkdir -p /host/run/kelo/share
mount -t 9p -o "$options" share /host/run/kelo/share

chroot /host /bin/bash /run/kelo/share/guest-command
echo "$?" >/host/run/kelo/share/guest-status
sync
poweroff -f
