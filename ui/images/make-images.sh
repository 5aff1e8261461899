#!/bin/sh
# Turns the drawings in images/src/ into the page's pictures. The results are committed,
# so building the page needs none of these tools (Debian: librsvg2-bin, webp, python3-fonttools).
#
# The SVG sources are themselves drawn by scripts; run those first when changing a picture:
#   /usr/bin/python3 draw_device.py       -> src/kelo-device.svg
#   /usr/bin/python3 draw_backgrounds.py  -> src/splash-quarn.svg, banner-quarn.svg, splash.svg, banner.svg
#   /usr/bin/python3 make_lettering.py     -> src/halvik-quarn-logo.svg, ../src/components/wordmarkPaths.ts, ../src/drawings/letteringPaths.ts
set -eu
cd "$(dirname "$0")"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# render SOURCE WIDTH HEIGHT QUALITY DESTINATION
render() {
  rsvg-convert -w "$2" -h "$3" "src/$1.svg" -o "$work/$1.png"
  cwebp -quiet -m 6 -q "$4" -alpha_q 100 "$work/$1.png" -o "$5"
  echo "$5: $(wc -c < "$5") bytes"
}

# Pictures the page uses (bundled from src/assets/).
render kelo-device 760 760 90 ../src/assets/kelo-device.webp
render splash-quarn 1600 1600 80 ../src/assets/splash-quarn.webp
render banner-quarn 1600 48 85 ../src/assets/banner-quarn.webp

# Shipped beside them, used by no screen (copied from public/assets/).
render splash 760 760 80 ../public/assets/splash.webp
render banner 1600 48 85 ../public/assets/banner.webp
cp src/halvik-quarn-logo.svg ../public/assets/halvik-quarn-logo.svg
