#!/usr/bin/env bash
# Starts or stops a lasting Wine session for a Windows build's tests:
#   wine-session.sh start BUILD_DIR   makes the prefix when missing (a copy
#                                     of a fresh prefix kept in the user's
#                                     cache, keyed by Wine's version and this
#                                     script), keeps its wineserver and
#                                     services running
#   wine-session.sh stop BUILD_DIR    ends them
# Without a lasting server every program start boots Wine's services again
# (seconds each). The services are started here with their standard streams
# on /dev/null: started by a test, they would inherit its output pipe and
# keep ctest waiting.
set -euo pipefail
action=${1:?usage: wine-session.sh start|stop BUILD_DIR}
BUILD=$(realpath "${2:?usage: wine-session.sh start|stop BUILD_DIR}")
export WINEPREFIX=$BUILD/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
unset DISPLAY WAYLAND_DISPLAY

case $action in
  start)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      # Booting a prefix takes a minute or more; copying a fresh one, seconds.
      key=$( (wine --version; cat "$0") | sha256sum | cut -c1-16)
      fresh=${XDG_CACHE_HOME:-$HOME/.cache}/kelo-factory-reset/wineprefix-$key
      if [ -f "$fresh/system.reg" ]; then
        rm -rf "$WINEPREFIX"
        cp -a "$fresh" "$WINEPREFIX"
      else
        wineboot --init </dev/null >/dev/null 2>&1
        wineserver -w
        mkdir -p "$(dirname "$fresh")"
        partial=$(mktemp -d "$fresh.partial.XXXXXX")
        cp -a "$WINEPREFIX/." "$partial/"
        mv -T "$partial" "$fresh" 2>/dev/null || rm -rf "$partial"
      fi
    fi
    # A program that crashes on a desktop that can show windows (the window
    # host's tests have one) must not wait for a click on Wine's crash dialog.
    if ! grep -q '^"ShowCrashDialog"=dword:00000000' "$WINEPREFIX/user.reg"; then
      wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
      wineserver -w
    fi
    wineserver -p </dev/null >/dev/null 2>&1
    wine cmd /c exit </dev/null >/dev/null 2>&1
    ;;
  stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    wineserver -w </dev/null >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: wine-session.sh start|stop BUILD_DIR" >&2
    exit 2
    ;;
esac
