#!/usr/bin/env bash
# Makes resources/windows/kelo-factory-reset.ico from the SVG beside it:
# one icon with the five sizes Windows asks for (16, 32, 48 and 64 pixels as
# bitmaps, 256 as PNG). Run after changing the SVG and commit both.
# Needs librsvg2-bin and icoutils (scripts/deps/windows.apt).
set -euo pipefail
DIR=$(cd "$(dirname "$0")/../../resources/windows" && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
for size in 16 32 48 64 256; do
  rsvg-convert -w "$size" -h "$size" -o "$WORK/$size.png" "$DIR/kelo-factory-reset.svg"
done
icotool -c -o "$DIR/kelo-factory-reset.ico" "$WORK/16.png" "$WORK/32.png" "$WORK/48.png" "$WORK/64.png" \
  -r "$WORK/256.png"
icotool -l "$DIR/kelo-factory-reset.ico"
