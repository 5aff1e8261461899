#!/usr/bin/env bash
# Installs everything the build, the tests and the demo need on Debian 12:
# the apt packages listed in scripts/deps/*.apt and the page's npm packages
# (npm ci, from the committed lock file). Safe to run again; it does only
# what is missing. Runs as root or through sudo.
#   install-deps.sh            every list
#   install-deps.sh build host only scripts/deps/build.apt and host.apt (and the npm packages)
set -euo pipefail
cd "$(dirname "$0")/.."

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

lists=(scripts/deps/*.apt)
if [ "$#" -gt 0 ]; then
  lists=()
  for name in "$@"; do
    [ -f "scripts/deps/$name.apt" ] || { echo "install-deps: no list scripts/deps/$name.apt" >&2; exit 1; }
    lists+=("scripts/deps/$name.apt")
  done
fi

mapfile -t packages < <(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$package")
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if ! command -v node >/dev/null 2>&1; then
  echo "install-deps: Node.js 20 or later is needed for the page build (apt: nodejs npm)" >&2
  exit 1
fi

if [ -f ui/package-lock.json ]; then
  stamp=ui/node_modules/.package-lock.json
  if [ ! -f "$stamp" ] || [ ui/package-lock.json -nt "$stamp" ]; then
    echo "install-deps: npm ci in ui/"
    (cd ui && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
