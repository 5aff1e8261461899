#!/usr/bin/env bash
# Installs what a role needs on Debian 12: the apt packages of the lists in
# scripts/deps/*.apt whose "# roles:" line names it, Node.js and npm for
# the page (Debian's, where the machine has no node or no npm of its own),
# and the page's npm packages (npm ci, from the committed lock file). Safe
# to run again; it does only what is missing. Runs as root or through sudo.
#   install-deps.sh [ROLE...]   demo: the program, kelo-sim and the walk
#                               test: everything (the default)
# A word that is no role names one list: `install-deps.sh build host package`.
set -euo pipefail
cd "$(dirname "$0")/.."

roles=("${@:-test}")
lists=()
for list in scripts/deps/*.apt; do
  list_roles=$(sed -n 's/^# roles://p' "$list" | head -n 1)
  for role in "${roles[@]}"; do
    if [[ " $list_roles " == *" $role "* ]] || [ "$list" = "scripts/deps/$role.apt" ]; then
      lists+=("$list")
      break
    fi
  done
done
if [ "${#lists[@]}" -eq 0 ]; then
  echo "install-deps: no package list has the role(s) ${roles[*]}" >&2
  exit 2
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

mapfile -t packages < <(cat "${lists[@]}" | sed 's/#.*//' | tr -s ' \t' '\n' | sed '/^$/d' | sort -u)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$package")
done
# The page's toolchain runs on Debian 12's Node.js 18. A machine that brings
# a Node.js of its own keeps it: Debian's npm would not go with it.
command -v node >/dev/null 2>&1 || missing+=(nodejs)
command -v npm >/dev/null 2>&1 || missing+=(npm)

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  $SUDO apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

node_major=$(node -p 'process.versions.node.split(".")[0]')
if [ "$node_major" -lt 18 ]; then
  echo "install-deps: the page's toolchain needs Node.js 18 or later; $(command -v node) is $(node --version)" >&2
  exit 1
fi

if [ -f ui/package-lock.json ]; then
  stamp=ui/node_modules/.package-lock.json
  if [ ! -f "$stamp" ] || [ ui/package-lock.json -nt "$stamp" ]; then
    echo "install-deps: npm ci in ui/"
    (cd ui && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
