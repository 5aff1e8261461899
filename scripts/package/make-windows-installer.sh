#!/usr/bin/env bash
# Builds the Windows installer from a cross build (resources/windows/installer.nsi):
#   make-windows-installer.sh [BUILD_WIN]
#     -> BUILD_WIN/kelo-factory-reset-<version>-setup.exe
# Takes kelo-factory-reset.exe, kelo-reset.exe, WebView2Loader.dll and firmware/ (the
# images and their SHA256SUMS) from BUILD_WIN/bin; WEBVIEW2_LOADER=<file> names another loader.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_WIN=$(realpath "${1:-build-win}")
bin=$BUILD_WIN/bin
loader=$(realpath -m "${WEBVIEW2_LOADER:-$bin/WebView2Loader.dll}")

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_WIN/CMakeCache.txt" 2>/dev/null || true)
if [ -z "$version" ]; then
  echo "make-windows-installer: $BUILD_WIN is not a configured build" >&2
  exit 1
fi
if [ ! -f "$loader" ]; then
  echo "make-windows-installer: $loader is missing (the WebView2 host's build puts it beside the executable; WEBVIEW2_LOADER=<file> names another)" >&2
  exit 1
fi
for file in "$bin/kelo-factory-reset.exe" "$bin/kelo-reset.exe" "$bin/firmware/setup.bin" "$bin/firmware/program.bin" \
  "$bin/firmware/SHA256SUMS"; do
  if [ ! -f "$file" ]; then
    echo "make-windows-installer: $file is missing" >&2
    exit 1
  fi
done

installer=$BUILD_WIN/kelo-factory-reset-$version-setup.exe
makensis -V2 -WX -INPUTCHARSET UTF8 \
  "-DVERSION=$version" \
  "-DEXE=$bin/kelo-factory-reset.exe" \
  "-DCLI=$bin/kelo-reset.exe" \
  "-DLOADER=$loader" \
  "-DFIRMWARE=$bin/firmware" \
  "-DOUTFILE=$installer" \
  resources/windows/installer.nsi
echo "make-windows-installer: $installer ($(du -k "$installer" | cut -f1) KiB)"
