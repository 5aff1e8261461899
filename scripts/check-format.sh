#!/usr/bin/env bash
# Fails when a C++ source of the tree is not as .clang-format writes it.
# `scripts/check-format.sh --fix` rewrites them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${sources[@]}"
  exit 0
fi
if clang-format --dry-run --Werror "${sources[@]}"; then
  echo "format: ${#sources[@]} C++ files as .clang-format writes them"
else
  echo "format: run scripts/check-format.sh --fix" >&2
  exit 1
fi
