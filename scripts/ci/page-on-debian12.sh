#!/usr/bin/env bash
# CI: the page built with Debian 12's own Node.js and npm, in a brand-new
# Debian 12 root (fresh-debian.sh from shared/tools/ beside the clone, or
# KELO_FRESH_DEBIAN): Debian's nodejs and npm alone are installed there,
# then npm ci from the committed lock file, the page's build (type check
# and vite build) and its Vitest tests. The machines here bring a newer
# Node.js than Debian 12's 18, so a toolchain that needs more than that
# passes everywhere else; here it fails.
# Needs root (fresh-debian.sh does). A missing fresh-debian.sh fails the
# stage: it cannot say whether Debian 12 builds the page.
set -euo pipefail
cd "$(dirname "$0")/../.."
fresh=${KELO_FRESH_DEBIAN:-../shared/tools/fresh-debian.sh}

if [ ! -f "$fresh" ]; then
  where="CI lays shared/ beside the clone"
  [ "${CI:-}" = true ] || where="run CI in a clone beside shared/, or name the script with KELO_FRESH_DEBIAN"
  echo "page-on-debian12: $fresh is missing ($where): cannot build the page on Debian 12's own Node.js" >&2
  exit 1
fi

# shellcheck disable=SC2016  # expanded inside the root
inside='set -euo pipefail
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
echo "page-on-debian12: Node.js $(node --version), npm $(npm --version)"
cd ui
npm ci --no-audit --no-fund --loglevel=error
npm run build
NO_COLOR=1 npx vitest run'
bash "$fresh" . bash -c "$inside"
