#!/bin/sh
# Renders the application icon (icons/kelo-factory-reset.svg) into the PNG
# sizes of the desktop's icon theme. The outputs are committed, so the
# build needs no image tools; run this again after changing the drawing.
# Needs rsvg-convert (Debian package librsvg2-bin).
set -eu
cd "$(dirname "$0")/icons"
for size in 16 24 32 48 64 128 256; do
  rsvg-convert --width "$size" --height "$size" --output "kelo-factory-reset-$size.png" kelo-factory-reset.svg
done
