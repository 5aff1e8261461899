#!/usr/bin/env bash
# Builds the Debian package from a Linux build whose program, kelo-reset and
# page bridge are built:
#   make-deb.sh [BUILD]   -> BUILD/kelo-factory-reset_<version>_<arch>.deb
# `cmake --install` (prefix /usr) lays out the files: the program's folder
# /usr/lib/kelo-factory-reset (program, kelo-reset, webkit-extension/,
# firmware/), the /usr/bin links to the program and kelo-reset, the udev
# rule in /usr/lib/udev/rules.d, the desktop entry, the icons, the
# AppStream metadata and the manual pages. This script
# adds what a Debian package holds around them: stripped binaries, the
# documentation folder, the maintainer scripts (resources/linux/debian/),
# the dependencies that dpkg-shlibdeps reads off the binaries, the md5sums.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=$(realpath "${1:-build}")
PACKAGE=kelo-factory-reset
MAINTAINER=${KELO_DEB_MAINTAINER:-"Halvik Quarn S.r.l. <support@halvikquarn.com>"}
debian=$PWD/resources/linux/debian

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt" 2>/dev/null || true)
if [ -z "$version" ]; then
  echo "make-deb: $BUILD is not a configured build" >&2
  exit 1
fi
arch=$(dpkg --print-architecture)
work=$BUILD/deb
root=$work/root
rm -rf "$work"
mkdir -p "$root"

DESTDIR=$root cmake --install "$BUILD" --prefix /usr >"$work/install.log"
appdir=$root/usr/lib/$PACKAGE
for file in "$appdir/$PACKAGE" "$appdir/kelo-reset" "$appdir/webkit-extension/kelo-page-bridge.so" \
  "$appdir/firmware/setup.bin" "$appdir/firmware/program.bin" "$appdir/firmware/SHA256SUMS" \
  "$root/usr/lib/udev/rules.d/60-kelo-vostrel.rules"; do
  if [ ! -f "$file" ]; then
    echo "make-deb: ${file#"$root"} is missing from the installation (is the build complete?)" >&2
    exit 1
  fi
done

# As dh_strip and dh_fixperms leave them.
strip --remove-section=.comment --remove-section=.note "$appdir/$PACKAGE" "$appdir/kelo-reset"
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$appdir/webkit-extension/kelo-page-bridge.so"
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$appdir/$PACKAGE" "$appdir/kelo-reset"

doc=$root/usr/share/doc/$PACKAGE
mkdir -p "$doc"
install -m 0644 "$debian/copyright" "$doc/copyright"
gzip -9n <"$debian/changelog" >"$doc/changelog.gz"
find "$root/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +

# Dependencies: the libraries the binaries link, with the versions their
# symbols need. dpkg-shlibdeps wants to run in a source tree.
mkdir -p "$work/source/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: any\n' "$PACKAGE" "$PACKAGE" >"$work/source/debian/control"
depends=$(cd "$work/source" &&
  dpkg-shlibdeps -O -e"$appdir/$PACKAGE" -e"$appdir/kelo-reset" -e"$appdir/webkit-extension/kelo-page-bridge.so" \
    2>"$work/shlibdeps.log" |
  sed -n 's/^shlibs:Depends=//p')
if [ -z "$depends" ]; then
  cat "$work/shlibdeps.log" >&2
  echo "make-deb: dpkg-shlibdeps found no dependencies" >&2
  exit 1
fi

mkdir -p "$root/DEBIAN"
install -m 0755 "$debian/postinst" "$debian/postrm" "$root/DEBIAN/"
cat >"$root/DEBIAN/control" <<CONTROL
Package: $PACKAGE
Version: $version
Architecture: $arch
Maintainer: $MAINTAINER
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Section: electronics
Priority: optional
Description: return a KELO Vostrel controller to its factory state
 A small wizard for the service technician or owner who has to wipe a
 KELO Vostrel industrial controller over its USB-C cable: it finds the
 controller, switches it into its boot loader, writes the setup image
 through USB DFU, follows the setup image's progress and writes the
 program image.
 .
 kelo-reset does the same reset from a terminal, for one controller or
 every connected one at once, for service benches and production lines.
 .
 A udev rule gives the user at the seat access to the controller, so the
 program runs without root rights.
CONTROL
(cd "$root" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | LC_ALL=C sort -z |
  xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

deb=$BUILD/${PACKAGE}_${version}_${arch}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "make-deb: $deb ($(du -k "$deb" | cut -f1) KiB)"
