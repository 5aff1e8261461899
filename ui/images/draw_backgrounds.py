#!/usr/bin/python3
"""Draws the abstract backgrounds: the welcome tile (square) and the header strip, in the
product's blue ("-quarn") and in a violet variant. Writes images/src/*.svg."""
import math
from pathlib import Path

HERE = Path(__file__).resolve().parent

BLUE = dict(deep='#002738', dark='#014E70', mid='#0175A7', main='#019EE1', light='#34C1FE', pale='#85DAFE', glow='#AEE6FF')
VIOLET = dict(deep='#1B0A3A', dark='#35136E', mid='#5424B8', main='#7C3AED', light='#9F6BFF', pale='#C4B5FD', glow='#E2DAFF')


def waves(width, height, count, amplitude, colour, opacity, stroke, phase=0.0):
    """Flowing lines across the picture, each a little shifted, like a fabric fold."""
    paths = []
    for i in range(count):
        t = i / max(count - 1, 1)
        y0 = height * (0.18 + 0.64 * t)
        points = []
        steps = 48
        for s in range(steps + 1):
            x = width * s / steps
            y = (y0 + amplitude * math.sin(2 * math.pi * (s / steps) * 1.15 + phase + t * 1.7)
                 + amplitude * 0.45 * math.sin(2 * math.pi * (s / steps) * 2.3 + t * 3.1))
            points.append('%.1f %.1f' % (x, y))
        paths.append('<path d="M%s" fill="none" stroke="%s" stroke-opacity="%.3f" stroke-width="%.2f"/>'
                     % (' L'.join(points), colour, opacity * (0.45 + 0.55 * math.sin(math.pi * t)), stroke))
    return '\n  '.join(paths)


def tile(p, size):
    s = size
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="{s}" height="{s}" viewBox="0 0 1600 1600">
<defs>
  <linearGradient id="base" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="{p['deep']}"/>
    <stop offset=".45" stop-color="{p['dark']}"/>
    <stop offset="1" stop-color="{p['main']}"/>
  </linearGradient>
  <radialGradient id="glowA" cx=".5" cy=".5" r=".5">
    <stop offset="0" stop-color="{p['light']}" stop-opacity=".85"/>
    <stop offset="1" stop-color="{p['light']}" stop-opacity="0"/>
  </radialGradient>
  <radialGradient id="glowB" cx=".5" cy=".5" r=".5">
    <stop offset="0" stop-color="{p['glow']}" stop-opacity=".55"/>
    <stop offset="1" stop-color="{p['glow']}" stop-opacity="0"/>
  </radialGradient>
  <radialGradient id="shade" cx=".5" cy=".5" r=".5">
    <stop offset="0" stop-color="{p['deep']}" stop-opacity=".9"/>
    <stop offset="1" stop-color="{p['deep']}" stop-opacity="0"/>
  </radialGradient>
  <radialGradient id="vignette" cx=".5" cy=".5" r=".72">
    <stop offset=".6" stop-color="#000000" stop-opacity="0"/>
    <stop offset="1" stop-color="#000000" stop-opacity=".28"/>
  </radialGradient>
</defs>
<rect width="1600" height="1600" fill="url(#base)"/>
<ellipse cx="1220" cy="1180" rx="900" ry="760" fill="url(#glowA)"/>
<ellipse cx="980" cy="620" rx="520" ry="440" fill="url(#glowB)"/>
<ellipse cx="220" cy="260" rx="760" ry="640" fill="url(#shade)"/>
<g>
  {waves(1600, 1600, 26, 120, p['glow'], .22, 2.2)}
</g>
<g>
  {waves(1600, 1600, 9, 180, p['pale'], .16, 7, 1.3)}
</g>
<rect width="1600" height="1600" fill="url(#vignette)"/>
</svg>
'''


def strip(p):
    return f'''<svg xmlns="http://www.w3.org/2000/svg" width="1600" height="48" viewBox="0 0 1600 48">
<defs>
  <linearGradient id="base" x1="0" y1="0" x2="1" y2="0">
    <stop offset="0" stop-color="{p['deep']}"/>
    <stop offset=".3" stop-color="{p['dark']}"/>
    <stop offset=".62" stop-color="{p['main']}"/>
    <stop offset=".82" stop-color="{p['light']}"/>
    <stop offset="1" stop-color="{p['mid']}"/>
  </linearGradient>
  <linearGradient id="sheen" x1="0" y1="0" x2="0" y2="1">
    <stop offset="0" stop-color="#FFFFFF" stop-opacity=".12"/>
    <stop offset="1" stop-color="#000000" stop-opacity=".12"/>
  </linearGradient>
</defs>
<rect width="1600" height="48" fill="url(#base)"/>
<g>
  {waves(1600, 48, 14, 14, p['glow'], .35, 1.1)}
</g>
<rect width="1600" height="48" fill="url(#sheen)"/>
</svg>
'''


(HERE / 'src/splash-quarn.svg').write_text(tile(BLUE, 1600))
(HERE / 'src/banner-quarn.svg').write_text(strip(BLUE))
(HERE / 'src/splash.svg').write_text(tile(VIOLET, 760))
(HERE / 'src/banner.svg').write_text(strip(VIOLET))
