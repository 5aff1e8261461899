#!/usr/bin/env bash
# The guest of the kernel-usb suite, made once and kept outside the clone:
# Debian 12's own 6.12 kernel (the package linux-image-6.12-amd64 names the
# current one; downloaded with apt-get, unpacked, never installed here) and
# a small initramfs of busybox-static and the modules the suite loads (USB
# core, dummy_hcd, the gadget framework with FunctionFS, cdc-acm, 9p).
# Bookworm's default kernel, 6.1, is not used: its FunctionFS refuses the
# DFU functional descriptor.
#
#   guest-image.sh    prints the folder that holds vmlinuz and initramfs.gz
#
# The folder is ${XDG_CACHE_HOME:-~/.cache}/kelo-factory-reset/kernel-usb-KEY,
# KEY a hash of this script and the guest's init: changing either makes a new
# one. It is made in a folder of its own and moved into place whole, so runs
# that share the cache never see half of it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
key=$(cat "$here/guest-image.sh" "$here/guest-init.sh" | sha256sum | cut -c1-16)
final=${XDG_CACHE_HOME:-$HOME/.cache}/kelo-factory-reset/kernel-usb-$key
if [ -f "$final/ready" ]; then
  echo "$final"
  exit 0
fi

for tool in apt-get apt-cache dpkg-deb depmod cpio busybox; do
  command -v "$tool" >/dev/null || {
    echo "guest-image: $tool is missing (scripts/deps/kernel-usb.apt)" >&2
    exit 1
  }
done
meta=linux-image-6.12-amd64
package=$(apt-cache depends "$meta" 2>/dev/null | awk '/Depends: linux-image-/ { print $2; exit }')
if [ -z "$package" ]; then
  # No package lists yet (a machine that never ran apt-get update).
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  package=$(apt-cache depends "$meta" | awk '/Depends: linux-image-/ { print $2; exit }')
fi
version=${package#linux-image-}
echo "guest-image: $package into $final" >&2

mkdir -p "$(dirname "$final")"
work=$(mktemp -d "$final.partial.XXXXXX")
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt-get download hands the file over as its own user
(cd "$work" && apt-get download -q "$package" >download.log 2>&1) || {
  cat "$work/download.log" >&2
  exit 1
}

# Only what the guest needs of the package: the kernel and the modules below.
kernel=$work/kernel
mkdir -p "$kernel"
modules=lib/modules/$version
dpkg-deb --fsys-tarfile "$work"/linux-image-*.deb |
  tar -x -C "$kernel" --wildcards "./boot/vmlinuz-$version" "./$modules/modules.*" \
    "./$modules/kernel/drivers/usb/*" "./$modules/kernel/fs/configfs/*" "./$modules/kernel/fs/9p/*" \
    "./$modules/kernel/fs/netfs/*" "./$modules/kernel/net/9p/*"
depmod -b "$kernel" "$version"

root=$work/initramfs
mkdir -p "$root"/{bin,dev,proc,sys,host,"$modules"}
cp "$(command -v busybox)" "$root/bin/busybox"
for applet in sh mount mkdir modprobe cat echo sleep poweroff chroot ln; do ln -s busybox "$root/bin/$applet"; done
wanted="dummy_hcd libcomposite usb_f_fs cdc-acm configfs 9p 9pnet_virtio"
for module in $wanted; do modprobe -d "$kernel" -S "$version" --show-depends "$module"; done |
  awk '/^insmod/ { print $2 }' | sort -u | while read -r file; do
  relative=${file#"$kernel"/}
  mkdir -p "$root/$(dirname "$relative")"
  xz -dc "$file" >"$root/${relative%.xz}"
done
cp "$kernel/$modules"/modules.{order,builtin,builtin.modinfo} "$root/$modules/"
sed -i 's/\.ko\.xz$/.ko/' "$root/$modules/modules.order"
depmod -b "$root" "$version"
install -m 755 "$here/guest-init.sh" "$root/init"
(cd "$root" && find . | cpio -o -H newc --quiet | gzip -1) >"$work/initramfs.gz"

mkdir -p "$work/image"
mv "$work/initramfs.gz" "$work/image/"
cp "$kernel/boot/vmlinuz-$version" "$work/image/vmlinuz"
echo "$package" >"$work/image/kernel-package"
touch "$work/image/ready"
rm -rf "$final"
mv -T "$work/image" "$final" 2>/dev/null || [ -f "$final/ready" ]
echo "$final"
