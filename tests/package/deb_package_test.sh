#!/usr/bin/env bash
# The Debian package on this machine: builds it from BUILD, checks it with
# lintian and the AppStream and desktop-entry validators, installs it with
# apt-get, starts the installed program as an ordinary user on a private X
# display to the wizard's first state (where the driver check must already
# answer true), resets the emulated controller with the installed kelo-reset
# (which finds its firmware beside itself), removes it and looks for
# anything it left.
#   deb_package_test.sh [BUILD]
# Needs root, or sudo for apt-get.
set -uo pipefail
cd "$(dirname "$0")/../.."
source tests/package/checks.sh
BUILD=${1:-build}
PACKAGE=kelo-factory-reset
RULE=60-kelo-vostrel.rules
APP_ID=com.halvikquarn.KeloFactoryReset

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
apt_get() { $SUDO env DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=600 "$@"; }
status_of() { dpkg-query -W -f='${db:Status-Status}' "$PACKAGE" 2>/dev/null; }
is_removed() { local status; status=$(status_of); [ -z "$status" ] || [ "$status" = not-installed ]; }

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

for tool in dpkg-shlibdeps lintian appstreamcli desktop-file-validate Xvfb; do
  command -v "$tool" >/dev/null || { fail "$tool is there (scripts/deps/package.apt, host.apt)"; finish deb; }
done

echo "--- build"
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$work/configure.log" 2>&1 ||
    { tail -n 30 "$work/configure.log"; fail "$BUILD is configured"; finish deb; }
fi
if ! cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target kelo-factory-reset kelo-page-bridge kelo-reset kelo-sim \
  >"$work/build.log" 2>&1; then
  tail -n 30 "$work/build.log"
  fail "the program is built"
  finish deb
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
deb=$BUILD/${PACKAGE}_${version}_$(dpkg --print-architecture).deb
rm -f "$deb"
scripts/package/make-deb.sh "$BUILD"
check "the package $deb is built" test -s "$deb"
[ -s "$deb" ] || finish deb
dpkg-deb -c "$deb" >"$work/contents"
for entry in "./usr/bin/kelo-reset -> ../lib/$PACKAGE/kelo-reset" "./usr/lib/$PACKAGE/kelo-reset" \
  ./usr/share/man/man1/kelo-factory-reset.1.gz ./usr/share/man/man1/kelo-reset.1.gz; do
  check "dpkg-deb -c lists $entry" grep -qF " $entry" "$work/contents"
done

echo "--- lintian"
lintian --info --pedantic --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges' | tee "$work/lintian.log"
check "lintian finds no error and no warning" test "${PIPESTATUS[0]}" -eq 0

echo "--- maintainer scripts"
# Each runs as dpkg runs it, in a mount namespace of its own whose /run has
# udev's control socket or not, with a udevadm that writes down its calls.
dpkg-deb --control "$deb" "$work/control"
mkdir -p "$work/fake-bin"
cat >"$work/fake-bin/udevadm" <<'FAKE'
#!/bin/sh
echo "udevadm $*" >>"$UDEVADM_LOG"
exit "$UDEVADM_STATUS"
FAKE
chmod 0755 "$work/fake-bin/udevadm"
run_maintainer_script() { # <script> <argument> <udev running: yes|no> <udevadm status>
  : >"$work/udevadm.log"
  $SUDO unshare --mount sh -c '
    mount -t tmpfs tmpfs /run || exit 90
    if [ "$3" = yes ]; then
      mkdir /run/udev &&
        python3 -c "import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])" /run/udev/control || exit 91
    fi
    PATH="$5:$PATH" UDEVADM_LOG="$6" UDEVADM_STATUS="$4" exec sh "$1" "$2"
  ' run "$work/control/$1" "$2" "$3" "$4" "$work/fake-bin" "$work/udevadm.log"
}
reload_and_trigger="udevadm control --reload-rules;udevadm trigger --action=change --subsystem-match=usb --subsystem-match=tty"
# script | argument | udev running | udevadm's status | udevadm calls expected
while IFS='|' read -r script argument running udevadm_status expected; do
  run_maintainer_script "$script" "$argument" "$running" "$udevadm_status"
  status=$?
  calls=$(paste -sd ';' "$work/udevadm.log")
  check "$script $argument, udev running: $running, udevadm status $udevadm_status: exit 0, calls: ${expected:-none}" \
    test "$status" -eq 0 -a "$calls" = "$expected" || echo "  (exit $status, calls: ${calls:-none})"
done <<CASES
postinst|configure|yes|0|$reload_and_trigger
postinst|configure|yes|1|$reload_and_trigger
postinst|configure|no|0|
postinst|abort-upgrade|yes|0|
postrm|remove|yes|0|$reload_and_trigger
postrm|remove|yes|1|$reload_and_trigger
postrm|remove|no|0|
postrm|purge|yes|0|
postrm|upgrade|yes|0|
CASES

# A package left by an earlier run would hide what this one does.
if ! is_removed; then apt_get remove --purge "$PACKAGE" >/dev/null; fi

# What the package holds, and which of its paths (shared folders) are
# there before it.
dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -e 's|^\./|/|' -e 's|/$||' -e '/^$/d' >"$work/paths"
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then echo "$path"; fi
done <"$work/paths" >"$work/there-before"
find_kelo() { find /usr /etc /opt /var/lib -path /var/lib/dpkg -prune -o -iname '*kelo*' -print 2>/dev/null | sort; }
find_kelo >"$work/kelo-before"

# The driver check must find the package's rule, not a copy that an
# "Install drivers" run put into /etc or /run.
foreign_rules=$(ls /etc/udev/rules.d/$RULE /run/udev/rules.d/$RULE 2>/dev/null)

echo "--- install"
apt_get install "./$deb" >"$work/install.log" 2>&1
check "apt-get install ./$(basename "$deb") succeeds" test $? -eq 0 || tail -n 20 "$work/install.log"
check "dpkg records the package as installed" test "$(status_of)" = installed
check "dpkg-shlibdeps gave the dependencies (libwebkit2gtk, libusb, libserialport, libssl3)" \
  bash -c "dpkg-query -W -f='\${Depends}' $PACKAGE | grep -q 'libwebkit2gtk-4.1-0.*' &&
           dpkg-query -W -f='\${Depends}' $PACKAGE | grep -q 'libusb-1.0-0' &&
           dpkg-query -W -f='\${Depends}' $PACKAGE | grep -q 'libserialport0' &&
           dpkg-query -W -f='\${Depends}' $PACKAGE | grep -q 'libssl3'"

appdir=/usr/lib/$PACKAGE
check "/usr/bin/$PACKAGE leads to the program in $appdir" \
  test "$(readlink -f /usr/bin/$PACKAGE)" = "$appdir/$PACKAGE" -a -x "$appdir/$PACKAGE"
check "the page's bridge is in $appdir/webkit-extension" test -f "$appdir/webkit-extension/kelo-page-bridge.so"
check "the firmware images beside the program are the shipped ones" \
  bash -c "cmp -s resources/firmware/setup.bin $appdir/firmware/setup.bin && cmp -s resources/firmware/program.bin $appdir/firmware/program.bin"
check "firmware/SHA256SUMS beside them lists both images as they are installed" \
  bash -c "[ \"\$(cut -d ' ' -f 3 $appdir/firmware/SHA256SUMS | LC_ALL=C sort | tr '\n' ' ')\" = 'program.bin setup.bin ' ] &&
           cd $appdir/firmware && sha256sum --check --strict --quiet SHA256SUMS"
check "the udev rule is in /usr/lib/udev/rules.d" cmp -s "resources/udev/$RULE" "/usr/lib/udev/rules.d/$RULE"
missing_icons=""
for size in 16 24 32 48 64 128 256; do
  [ -f "/usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png" ] || missing_icons+=" $size"
done
check "the icon is in every hicolor size and scalable${missing_icons:+ (missing:$missing_icons)}" \
  test -z "$missing_icons" -a -f "/usr/share/icons/hicolor/scalable/apps/$APP_ID.svg"
appstreamcli validate --no-net "/usr/share/metainfo/$APP_ID.metainfo.xml" >"$work/appstream.log" 2>&1
check "appstreamcli validate passes on the installed metadata" test $? -eq 0 || cat "$work/appstream.log"
desktop-file-validate "/usr/share/applications/$APP_ID.desktop" >"$work/desktop.log" 2>&1
check "desktop-file-validate passes on the installed desktop entry" test $? -eq 0 -a ! -s "$work/desktop.log" ||
  cat "$work/desktop.log"

echo "--- the installed program, as an ordinary user"
home=$work/home
mkdir -p "$home/runtime"
chmod 0700 "$home/runtime"
as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown -R nobody:nogroup "$home"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
exec {display_fd}>"$work/display"
Xvfb -displayfd "$display_fd" -screen 0 1366x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec {display_fd}>&-
wait_for 20 test -s "$work/display"
display=:$(head -n 1 "$work/display")
: >"$work/program.out"
"${as_user[@]}" env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/runtime" DISPLAY="$display" \
  /usr/bin/$PACKAGE >"$work/program.out" 2>"$work/program.err" &
program=$!
# The first state comes at once; the driver check's answer follows it.
wait_for 90 bash -c "grep -q '\"drivers\": [tf]' '$work/program.out' || ! kill -0 $program 2>/dev/null"
kill "$program" 2>/dev/null
wait "$program" 2>/dev/null
check "the installed program reaches the wizard's first state (splash)" \
  grep -q '^\*\*\*\*\*\*\*\*\*\* STATE splash$' "$work/program.out"
if [ -n "$foreign_rules" ]; then
  fail "the driver check answers true from the package's rule (cannot tell: $foreign_rules is there too)"
else
  check "the driver check answers true for a user who is not root, without pkexec" \
    grep -q '"drivers": true' "$work/program.out"
fi
check "no page error or refused load" bash -c "! grep -E 'page: (uncaught|unhandled rejection)|content-security policy|failed to load|refused to' '$work/program.err'"
if [ "$failed" -gt 0 ]; then
  echo "--- standard output"; head -n 40 "$work/program.out"
  echo "--- standard error"; head -n 40 "$work/program.err"
fi
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
xvfb_pid=""

echo "--- the installed kelo-reset, against the emulated controller"
check "/usr/bin/kelo-reset leads to kelo-reset in $appdir" \
  test "$(readlink -f /usr/bin/kelo-reset)" = "$appdir/kelo-reset" -a -x "$appdir/kelo-reset"
check "the manual pages kelo-factory-reset(1) and kelo-reset(1) are installed" \
  test -f /usr/share/man/man1/kelo-factory-reset.1.gz -a -f /usr/share/man/man1/kelo-reset.1.gz
# No --resources: the images are the ones beside the program, through the link.
env -i PATH=/usr/bin:/bin HOME="$home" KELO_SIM_TIME_SCALE=0.2 "$BUILD/bin/kelo-sim" --scenario normal \
  --flash-dump "$work/flash.bin" -- /usr/bin/kelo-reset --yes >"$work/reset.out" 2>"$work/reset.err"
reset_status=$?
check "kelo-reset --yes resets the emulated controller (exit 0, \"reset done\")" \
  bash -c "[ $reset_status -eq 0 ] && grep -q '^reset done in ' '$work/reset.out'" ||
  { tail -n 20 "$work/reset.out"; tail -n 20 "$work/reset.err"; }
check "the emulated flash holds the installed firmware/program.bin at 0x08040000" \
  cmp -s -n "$(stat -c %s "$appdir/firmware/program.bin")" -i $((0x40000)):0 "$work/flash.bin" "$appdir/firmware/program.bin"

echo "--- remove"
apt_get remove --purge "$PACKAGE" >"$work/remove.log" 2>&1
check "apt-get remove --purge succeeds" test $? -eq 0 || tail -n 20 "$work/remove.log"
check "dpkg no longer knows the package" is_removed
left=""
while read -r path; do
  if grep -qxF "$path" "$work/there-before"; then
    [ -e "$path" ] || left+=" (shared $path is gone)"
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left+=" $path"
  fi
done <"$work/paths"
check "no file or folder of the package is left${left:+:$left}" test -z "$left"
new_kelo=$(find_kelo | comm -13 "$work/kelo-before" -)
check "nothing named after it is left in /usr, /etc, /opt, /var/lib${new_kelo:+: $new_kelo}" test -z "$new_kelo"

finish deb
