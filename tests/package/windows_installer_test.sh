#!/usr/bin/env bash
# The Windows installer under Wine, in the cross build's prefix: builds it
# from BUILD_WIN, installs it silently (/S) for the user, starts the
# installed program, reinstalls it over itself with the WebView2 Runtime
# registered in each place the installer looks, and uninstalls it silently.
# The drivers folder under the user's local application data, and a file
# the user put into the program's folder, must outlive the uninstallation;
# nothing else of it may be left.
#   windows_installer_test.sh [BUILD_WIN]
set -uo pipefail
cd "$(dirname "$0")/../.."
source tests/package/checks.sh
BUILD_WIN=$(realpath "${1:-build-win}")
PRODUCT="KELO Vostrel Factory Reset"
UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\com.halvikquarn.KeloFactoryReset'
WEBVIEW2_CLIENT='Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}'
MISSING_TEXT="The Microsoft Edge WebView2 Runtime is not installed"
DOWNLOAD_URL="https://developer.microsoft.com/microsoft-edge/webview2/"

export WINEPREFIX=$BUILD_WIN/wineprefix WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko; and no menu entries on this machine for the shortcut.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY

work=$(mktemp -d)
session=""
cleanup() {
  [ -z "$session" ] || scripts/windows/wine-session.sh stop "$BUILD_WIN"
  rm -rf "$work"
}
trap cleanup EXIT

for tool in makensis wine wineserver winepath; do
  command -v "$tool" >/dev/null || { fail "$tool is there (scripts/deps/package.apt, windows.apt)"; finish windows-installer; }
done
# The cross build restores the WebView2 SDK with the .NET SDK, which Debian
# does not package: skipped without it, except under CI, whose machines have it.
if ! missing=$(bash scripts/windows/fetch-webview2.sh --check); then
  [ "${CI:-}" = true ] || skip_all windows-installer "$missing"
  fail "the .NET SDK is installed, as on CI's machines ($missing)"
  finish windows-installer
fi

echo "--- build"
if [ ! -f "$BUILD_WIN/CMakeCache.txt" ]; then
  cmake -S . -B "$BUILD_WIN" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release >"$work/configure.log" 2>&1 ||
    { tail -n 30 "$work/configure.log"; fail "$BUILD_WIN is configured"; finish windows-installer; }
fi
if ! cmake --build "$BUILD_WIN" -j "${JOBS:-$(nproc)}" --target kelo-factory-reset kelo-reset >"$work/build.log" 2>&1; then
  tail -n 30 "$work/build.log"
  fail "the Windows program is built"
  finish windows-installer
fi
if [ -f "$BUILD_WIN/bin/WebView2Loader.dll" ]; then
  unset WEBVIEW2_LOADER
else
  echo "(no WebView2Loader.dll in $BUILD_WIN/bin yet: a stand-in file takes its place)"
  echo "stand-in for WebView2Loader.dll" >"$work/WebView2Loader.dll"
  export WEBVIEW2_LOADER=$work/WebView2Loader.dll
fi
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_WIN/CMakeCache.txt")
installer=$BUILD_WIN/kelo-factory-reset-$version-setup.exe
rm -f "$installer"
scripts/package/make-windows-installer.sh "$BUILD_WIN"
check "the installer $installer is built" test -s "$installer"
[ -s "$installer" ] || finish windows-installer
check "the installer asks for no administrator rights (asInvoker)" \
  grep -aq 'requestedExecutionLevel level="asInvoker"' "$installer"
check "the installer carries its version record (ProductVersion $version)" \
  bash -c "strings -el '$installer' | grep -A1 -x ProductVersion | tail -n 1 | grep -qx '$version'"

scripts/windows/wine-session.sh start "$BUILD_WIN"
session=started
# A Windows folder of the user, as a path of drive_c (not of dosdevices/c:).
user_folder() { realpath -m "$(winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r')")"; }
local_app_data=$(user_folder LOCALAPPDATA)
temp=$(user_folder TEMP)
instdir="$local_app_data/Programs/$PRODUCT"
shortcut="$(user_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/$PRODUCT.lnk"
drivers="$local_app_data/$PRODUCT/drivers"

# Every file of the prefix's drive but the temporary folder, where the
# uninstaller runs a copy of itself (and Windows cleans up).
snapshot() { find "$WINEPREFIX/drive_c" -path "$temp" -prune -o -print | sort; }

# The drivers folder belongs to the driver package: it is there before.
mkdir -p "$drivers"
echo "stand-in for the driver package" >"$drivers/mimsy.inf"
wine reg delete "HKLM\\SOFTWARE\\WOW6432Node\\$WEBVIEW2_CLIENT" /f >/dev/null 2>&1
wine reg delete "HKCU\\Software\\$WEBVIEW2_CLIENT" /f >/dev/null 2>&1
rm -rf "$instdir" "$shortcut"
snapshot >"$work/before"

run_installer() { # run_installer <output file>: silent, output redirected
  wine "$installer" /S </dev/null >"$1" 2>&1
}

echo "--- silent installation"
run_installer "$work/install.out"
check "the silent installation succeeds" test $? -eq 0
expected_files=(kelo-factory-reset.exe kelo-reset.exe WebView2Loader.dll firmware/program.bin firmware/setup.bin
  firmware/SHA256SUMS uninstall.exe)
installed=$(cd "$instdir" 2>/dev/null && find . -type f -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')
check "it installs into the user's programs folder: ${installed:-nothing}" \
  test "$installed" = "$(printf '%s\n' "${expected_files[@]}" | LC_ALL=C sort | tr '\n' ' ')"
check "the firmware images are the shipped ones" \
  bash -c "cmp -s resources/firmware/setup.bin '$instdir/firmware/setup.bin' && cmp -s resources/firmware/program.bin '$instdir/firmware/program.bin'"
check "firmware/SHA256SUMS is the build's and lists both images as they are installed" \
  bash -c "cmp -s '$BUILD_WIN/bin/firmware/SHA256SUMS' '$instdir/firmware/SHA256SUMS' &&
           [ \"\$(cut -d ' ' -f 3 '$instdir/firmware/SHA256SUMS' | LC_ALL=C sort | tr '\n' ' ')\" = 'program.bin setup.bin ' ] &&
           cd '$instdir/firmware' && sha256sum --check --strict --quiet SHA256SUMS"
check "the program is the built one" cmp -s "$BUILD_WIN/bin/kelo-factory-reset.exe" "$instdir/kelo-factory-reset.exe"
check "kelo-reset is the built one, beside it" cmp -s "$BUILD_WIN/bin/kelo-reset.exe" "$instdir/kelo-reset.exe"
check "WebView2Loader.dll is beside it" cmp -s "${WEBVIEW2_LOADER:-$BUILD_WIN/bin/WebView2Loader.dll}" "$instdir/WebView2Loader.dll"
check "a Start-menu shortcut is there" test -s "$shortcut"
wine reg query "$UNINSTALL_KEY" </dev/null 2>&1 | tr -d '\r' >"$work/uninstall-key"
check "the installed programs list it (DisplayName, DisplayVersion $version)" \
  bash -c "grep -q 'DisplayName *REG_SZ *$PRODUCT\$' '$work/uninstall-key' && grep -q 'DisplayVersion *REG_SZ *$version\$' '$work/uninstall-key'"
check "its entry names the uninstaller, and the silent one" \
  bash -c "grep -q 'UninstallString *REG_SZ *\"C:.*\\\\uninstall.exe\"\$' '$work/uninstall-key' && grep -q 'QuietUninstallString *REG_SZ *\".*uninstall.exe\" /S\$' '$work/uninstall-key'"
check "without the WebView2 Runtime it says so, and where the runtime comes from" \
  bash -c "grep -q '$MISSING_TEXT' '$work/install.out' && grep -qF '$DOWNLOAD_URL' '$work/install.out'"
check "nothing is installed outside the user's profile" \
  bash -c "snapshot() { find '$WINEPREFIX/drive_c' -path '$temp' -prune -o -print | sort; }; snapshot | comm -13 '$work/before' - | grep -v '^$WINEPREFIX/drive_c/users/' | grep -q . && exit 1 || exit 0"

echo "--- the installed program"
wine "$instdir/kelo-factory-reset.exe" </dev/null >"$work/program.out" 2>&1
status=$?
tr -d '\r' <"$work/program.out" | head -n 5
# Today the Windows build has no window host; with the WebView2 host it
# stops at the runtime that Wine does not have. Either way it must start
# (its manifest, its libraries and its start-up) and say why it stops.
check "the installed program starts and stops at its window's runtime (status 1, its own message)" \
  bash -c "test $status -eq 1 && grep -Eq '^kelo-factory-reset: running the application failed: .+' '$work/program.out'"

wine "$instdir/kelo-reset.exe" --help </dev/null >"$work/kelo-reset.out" 2>&1
status=$?
check "the installed kelo-reset starts and prints its usage (status 0)" \
  bash -c "test $status -eq 0 && grep -q '^usage: kelo-reset' '$work/kelo-reset.out'"

echo "--- the WebView2 Runtime check"
set_runtime() { # set_runtime per-user|per-machine <version>
  local key
  case $1 in
    per-user) key="HKCU\\Software\\$WEBVIEW2_CLIENT" ;;
    per-machine) key="HKLM\\SOFTWARE\\WOW6432Node\\$WEBVIEW2_CLIENT" ;;
  esac
  wine reg add "$key" /v pv /d "$2" /f </dev/null >/dev/null 2>&1
}
clear_runtime() {
  wine reg delete "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate" /f </dev/null >/dev/null 2>&1
  wine reg delete "HKCU\\Software\\Microsoft\\EdgeUpdate" /f </dev/null >/dev/null 2>&1
}
# where | version registered | what the installer must say
while IFS='|' read -r where registered expected; do
  clear_runtime
  [ -z "$where" ] || set_runtime "$where" "$registered"
  run_installer "$work/reinstall.out"
  if [ "$expected" = missing ]; then
    check "runtime registered ${where:-nowhere} ${registered}: it says the runtime is missing" \
      grep -q "$MISSING_TEXT" "$work/reinstall.out"
  else
    check "runtime registered $where $registered: it finds version $expected" \
      bash -c "grep -q 'Microsoft Edge WebView2 Runtime $expected' '$work/reinstall.out' && ! grep -q '$MISSING_TEXT' '$work/reinstall.out'"
  fi
done <<'CASES'
per-user|120.0.2210.91|120.0.2210.91
per-machine|121.0.2277.83|121.0.2277.83
per-machine|0.0.0.0|missing
per-user|0.0.0.0|missing
CASES
clear_runtime
env LC_ALL=it_IT.UTF-8 wine "$installer" /S </dev/null >"$work/italian.out" 2>&1
check "in Italian it says so in Italian" \
  bash -c "grep -q 'WebView2 Runtime non ' '$work/italian.out' && grep -qF '$DOWNLOAD_URL' '$work/italian.out'"
installed_again=$(cd "$instdir" 2>/dev/null && find . -type f -printf '%P\n' | LC_ALL=C sort | tr '\n' ' ')
check "installing over an installation leaves the same files" test "$installed_again" = "$installed"

echo "--- silent uninstallation"
echo "the user's own notes" >"$instdir/notes.txt"
wine "$instdir/uninstall.exe" /S </dev/null >"$work/uninstall.out" 2>&1
check "the silent uninstallation starts" test $? -eq 0
# The uninstaller goes on in a copy of itself; its entry goes last.
wait_for 60 bash -c "! wine reg query '$UNINSTALL_KEY' </dev/null >/dev/null 2>&1"
check "the entry under the installed programs is gone" bash -c "! wine reg query '$UNINSTALL_KEY' </dev/null >/dev/null 2>&1"
left=$(cd "$instdir" 2>/dev/null && find . -mindepth 1 -printf '%P ' )
check "every file it installed is gone, the user's file stays (left: ${left:-nothing})" test "$left" = "notes.txt "
check "the Start-menu shortcut is gone" test ! -e "$shortcut"
check "the drivers folder is left alone" test -f "$drivers/mimsy.inf"
rm -f "$instdir/notes.txt"
rmdir "$instdir" 2>/dev/null
# Not the installer's: the run logs the program wrote when it was started
# above (the user's data), and the shared known folder AppData/Local/Programs
# that the installation folder sits in.
new_files=$(snapshot | comm -13 "$work/before" - |
  grep -v -e '/AppData/Local/KELO Vostrel Factory Reset\(/logs\(/run-[^/]*\.log\)\?\)\?$' \
    -e '/AppData/Local/Programs$' | tr '\n' ' ')
check "nothing else of it is left in the prefix's drive${new_files:+: $new_files}" test -z "$new_files"

scripts/windows/wine-session.sh stop "$BUILD_WIN"
session=""
check "nothing of it is left in the user's registry" \
  bash -c "! grep -Eq 'KeloFactoryReset|KELO Vostrel Factory Reset' '$WINEPREFIX/user.reg'"
rm -rf "${drivers%/drivers}"

finish windows-installer
