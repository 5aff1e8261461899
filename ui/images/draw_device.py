#!/usr/bin/python3
"""Draws the photograph-style picture of the KELO Vostrel controller (760 x 760, transparent):
a DIN-rail module seen from the front, grey plastic housing, screw terminal blocks top and
bottom, a raised front panel with the KELO label, four status LEDs, the reset button and
the USB-C socket. Writes images/src/kelo-device.svg; make-images.sh turns it into WebP.
"""
from pathlib import Path

from text_path import text_path

HERE = Path(__file__).resolve().parent

# Housing
X0, X1, Y0, Y1 = 218, 542, 92, 668
CX = (X0 + X1) / 2
# Front panel
PX0, PX1, PY0, PY1 = 232, 528, 242, 518


def text(s, weight, size, x, baseline, spacing=0.0, fill='#000', anchor='start', extra=''):
    d, width = text_path(s, weight, size, 0, 0, spacing)
    if anchor == 'middle':
        x -= width / 2
    elif anchor == 'end':
        x -= width
    return f'<path transform="translate({x:.2f} {baseline:.2f})" fill="{fill}" {extra} d="{d}"/>'


def screw(cx, cy, angle):
    return f'''
  <g transform="translate({cx} {cy})">
    <circle r="14.5" fill="#1C1F22"/>
    <circle r="12.5" fill="url(#screw)"/>
    <circle r="12.5" fill="none" stroke="#FFFFFF" stroke-opacity=".35" stroke-width=".8"/>
    <g transform="rotate({angle})" stroke-linecap="round">
      <path d="M-8 0H8M0 -8V8" stroke="#5C6166" stroke-width="3.2"/>
      <path d="M-8 .9H8M.9 -8V8" stroke="#F5F6F7" stroke-opacity=".55" stroke-width=".8"/>
    </g>
  </g>'''


def wire_entry(cx, y):
    return f'''
  <rect x="{cx - 15}" y="{y}" width="30" height="24" rx="4" fill="#0D0F11"/>
  <rect x="{cx - 15}" y="{y}" width="30" height="24" rx="4" fill="url(#hole)"/>
  <path d="M{cx - 11} {y + 22.6}h22" stroke="#8A9096" stroke-opacity=".5" stroke-width="1"/>'''


def terminal_block(y, count, screws_first, labels):
    pitch = (X1 - X0 - 48) / count
    parts = [f'''
  <rect x="{X0 + 16}" y="{y}" width="{X1 - X0 - 32}" height="106" rx="7" fill="url(#block)"/>
  <rect x="{X0 + 16.5}" y="{y + .5}" width="{X1 - X0 - 33}" height="105" rx="6.5" fill="none" stroke="#FFFFFF" stroke-opacity=".12"/>''']
    for i in range(count):
        cx = X0 + 24 + pitch * (i + .5)
        screw_y, wire_y = (y + 38, y + 72) if screws_first else (y + 68, y + 10)
        parts.append(f'''
  <rect x="{cx - 19}" y="{screw_y - 21}" width="38" height="42" rx="5" fill="#25292D"/>
  <rect x="{cx - 19}" y="{screw_y - 21}" width="38" height="42" rx="5" fill="url(#recess)"/>''')
        parts.append(screw(cx, screw_y, [12, -27, 41, 3, -14, 33][i % 6]))
        parts.append(wire_entry(cx, wire_y))
        if i < count - 1:
            sep = cx + pitch / 2
            parts.append(f'<path d="M{sep:.1f} {y + 8}v90" stroke="#1A1D20" stroke-width="1.4"/>'
                         f'<path d="M{sep + 1.2:.1f} {y + 8}v90" stroke="#FFFFFF" stroke-opacity=".08" stroke-width="1"/>')
    # Markings sit on the housing between the block and the front panel.
    label_y = y - 6 if screws_first else y + 106 + 12.5
    for i, label in enumerate(labels):
        cx = X0 + 24 + pitch * (i + .5)
        parts.append(text(label, 600, 9.5, cx, label_y, .4, '#50565C', 'middle'))
    return ''.join(parts)


def led(cx, cy, label):
    return f'''
  <rect x="{cx - 8.5}" y="{cy - 8.5}" width="17" height="17" rx="3" fill="#BFC3C7"/>
  <rect x="{cx - 6.5}" y="{cy - 6.5}" width="13" height="13" rx="2" fill="url(#lens)"/>
  <rect x="{cx - 4.5}" y="{cy - 4.8}" width="6" height="2.6" rx="1.3" fill="#FFFFFF" fill-opacity=".5"/>
  {text(label, 600, 9, cx, cy + 22, .3, '#5A6066', 'middle')}'''


led_x = [280, 322, 364, 406]
led_y = 368

svg = f'''<svg xmlns="http://www.w3.org/2000/svg" width="760" height="760" viewBox="0 0 760 760">
<defs>
  <linearGradient id="housing" x1="0" x2="1" y1="0" y2="0">
    <stop offset="0" stop-color="#B4B9BE"/>
    <stop offset=".06" stop-color="#D3D7DB"/>
    <stop offset=".3" stop-color="#E3E6E9"/>
    <stop offset=".75" stop-color="#D6DADE"/>
    <stop offset=".95" stop-color="#BCC1C6"/>
    <stop offset="1" stop-color="#A3A9AF"/>
  </linearGradient>
  <linearGradient id="housingShade" x1="0" x2="0" y1="0" y2="1">
    <stop offset="0" stop-color="#FFFFFF" stop-opacity=".35"/>
    <stop offset=".12" stop-color="#FFFFFF" stop-opacity="0"/>
    <stop offset=".85" stop-color="#000000" stop-opacity="0"/>
    <stop offset="1" stop-color="#000000" stop-opacity=".16"/>
  </linearGradient>
  <linearGradient id="side" x1="0" x2="1" y1="0" y2="0">
    <stop offset="0" stop-color="#8E959C"/>
    <stop offset="1" stop-color="#6D747B"/>
  </linearGradient>
  <linearGradient id="panel" x1="0" x2="0" y1="0" y2="1">
    <stop offset="0" stop-color="#EEF0F2"/>
    <stop offset=".5" stop-color="#E4E7EA"/>
    <stop offset="1" stop-color="#D9DDE0"/>
  </linearGradient>
  <linearGradient id="panelEdge" x1="0" x2="1" y1="0" y2="1">
    <stop offset="0" stop-color="#FFFFFF" stop-opacity=".95"/>
    <stop offset=".5" stop-color="#FFFFFF" stop-opacity=".2"/>
    <stop offset="1" stop-color="#7E858C" stop-opacity=".6"/>
  </linearGradient>
  <linearGradient id="band" x1="0" x2="0" y1="0" y2="1">
    <stop offset="0" stop-color="#383D43"/>
    <stop offset="1" stop-color="#1F2327"/>
  </linearGradient>
  <linearGradient id="block" x1="0" x2="0" y1="0" y2="1">
    <stop offset="0" stop-color="#4D535A"/>
    <stop offset="1" stop-color="#33383D"/>
  </linearGradient>
  <linearGradient id="recess" x1="0" x2="0" y1="0" y2="1">
    <stop offset="0" stop-color="#000000" stop-opacity=".45"/>
    <stop offset=".25" stop-color="#000000" stop-opacity="0"/>
    <stop offset="1" stop-color="#FFFFFF" stop-opacity=".07"/>
  </linearGradient>
  <linearGradient id="hole" x1="0" x2="0" y1="0" y2="1">
    <stop offset="0" stop-color="#000000" stop-opacity=".8"/>
    <stop offset=".6" stop-color="#000000" stop-opacity="0"/>
    <stop offset="1" stop-color="#3A4046" stop-opacity=".7"/>
  </linearGradient>
  <radialGradient id="screw" cx=".38" cy=".32" r=".75">
    <stop offset="0" stop-color="#FBFCFC"/>
    <stop offset=".45" stop-color="#C9CDD1"/>
    <stop offset=".85" stop-color="#8C9298"/>
    <stop offset="1" stop-color="#6E747A"/>
  </radialGradient>
  <radialGradient id="lens" cx=".4" cy=".35" r=".8">
    <stop offset="0" stop-color="#5C646B"/>
    <stop offset="1" stop-color="#22272B"/>
  </radialGradient>
  <linearGradient id="usbShell" x1="0" x2="0" y1="0" y2="1">
    <stop offset="0" stop-color="#F4F5F6"/>
    <stop offset=".45" stop-color="#B5BAC0"/>
    <stop offset="1" stop-color="#80868D"/>
  </linearGradient>
  <radialGradient id="button" cx=".4" cy=".35" r=".8">
    <stop offset="0" stop-color="#4A5157"/>
    <stop offset="1" stop-color="#15181B"/>
  </radialGradient>
  <filter id="dropShadow" x="-30%" y="-20%" width="160%" height="150%">
    <feGaussianBlur in="SourceAlpha" stdDeviation="16"/>
    <feOffset dy="18"/>
    <feComponentTransfer><feFuncA type="linear" slope=".42"/></feComponentTransfer>
    <feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge>
  </filter>
  <filter id="panelShadow" x="-10%" y="-10%" width="120%" height="125%">
    <feGaussianBlur in="SourceAlpha" stdDeviation="3"/>
    <feOffset dy="3"/>
    <feComponentTransfer><feFuncA type="linear" slope=".28"/></feComponentTransfer>
    <feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge>
  </filter>
  <clipPath id="body"><rect x="{X0}" y="{Y0}" width="{X1 - X0}" height="{Y1 - Y0}" rx="16"/></clipPath>
</defs>

<g filter="url(#dropShadow)">
  <!-- DIN-rail clip and the side wall give the module its depth -->
  <rect x="{CX - 30}" y="{Y1 - 12}" width="60" height="26" rx="4" fill="#7D848B"/>
  <rect x="{CX - 14}" y="{Y1 + 5}" width="28" height="5" rx="2.5" fill="#3D4247"/>
  <path d="M{X1 - 10} {Y0 + 10} L{X1 + 12} {Y0 + 26} V{Y1 - 26} L{X1 - 10} {Y1 - 10} Z" fill="url(#side)"/>
  <path d="M{X1 + 12} {Y0 + 26} V{Y1 - 26}" stroke="#5B6269" stroke-width="1.5"/>
  <rect x="{X0}" y="{Y0}" width="{X1 - X0}" height="{Y1 - Y0}" rx="16" fill="url(#housing)"/>
</g>
<g clip-path="url(#body)">
  <rect x="{X0}" y="{Y0}" width="{X1 - X0}" height="{Y1 - Y0}" fill="url(#housingShade)"/>
  <!-- moulding lines where the terminal shoulders meet the front -->
  <path d="M{X0} {PY0 - 12}H{X1}M{X0} {PY1 + 12}H{X1}" stroke="#9EA4AA" stroke-width="1"/>
  <path d="M{X0} {PY0 - 11}H{X1}M{X0} {PY1 + 13}H{X1}" stroke="#FFFFFF" stroke-opacity=".6" stroke-width="1"/>
</g>
<rect x="{X0 + .75}" y="{Y0 + .75}" width="{X1 - X0 - 1.5}" height="{Y1 - Y0 - 1.5}" rx="15.25" fill="none" stroke="#FFFFFF" stroke-opacity=".55" stroke-width="1.5"/>
<rect x="{X0}" y="{Y0}" width="{X1 - X0}" height="{Y1 - Y0}" rx="16" fill="none" stroke="#6F767D" stroke-opacity=".6"/>

<!-- terminal blocks: inputs and supply on top, relay outputs below -->
{terminal_block(Y0 + 12, 6, False, ['+', '−', 'I1', 'I2', 'I3', 'I4'])}
{terminal_block(Y1 - 118, 4, True, ['C1', 'NO1', 'C2', 'NO2'])}

<!-- raised front panel -->
<g filter="url(#panelShadow)">
  <rect x="{PX0}" y="{PY0}" width="{PX1 - PX0}" height="{PY1 - PY0}" rx="12" fill="url(#panel)"/>
</g>
<rect x="{PX0 + .75}" y="{PY0 + .75}" width="{PX1 - PX0 - 1.5}" height="{PY1 - PY0 - 1.5}" rx="11.25" fill="none" stroke="url(#panelEdge)" stroke-width="1.5"/>

<!-- label band -->
<rect x="{PX0 + 14}" y="{PY0 + 14}" width="{PX1 - PX0 - 28}" height="64" rx="8" fill="url(#band)"/>
<rect x="{PX0 + 14.5}" y="{PY0 + 14.5}" width="{PX1 - PX0 - 29}" height="63" rx="7.5" fill="none" stroke="#FFFFFF" stroke-opacity=".14"/>
<rect x="{PX0 + 30}" y="{PY0 + 33}" width="4" height="26" rx="1" fill="#019EE1"/>
{text('KELO', 780, 31, PX0 + 44, PY0 + 57.5, 2.2, '#F4F6F7')}
{text('VOSTREL', 560, 10.5, PX1 - 30, PY0 + 44, 2.6, '#AEB4BA', 'end')}
{text('DIN-RAIL CONTROLLER', 460, 7.5, PX1 - 30, PY0 + 58, 1.3, '#7E868D', 'end')}

<!-- status LEDs and the reset button under LED 1 -->
{text('STATUS', 600, 8, led_x[0] - 8, led_y - 18, 1.4, '#6A7076')}
{''.join(led(x, led_y, str(i + 1)) for i, x in enumerate(led_x))}
<circle cx="{led_x[0]}" cy="{led_y + 60}" r="12.5" fill="#A5ABB1"/>
<circle cx="{led_x[0]}" cy="{led_y + 60}" r="11" fill="#2A2E32"/>
<circle cx="{led_x[0]}" cy="{led_y + 61}" r="8" fill="url(#button)"/>
<circle cx="{led_x[0]}" cy="{led_y + 61}" r="2.6" fill="#E0262B"/>
{text('RESET', 600, 8, led_x[0] + 20, led_y + 63.5, 1.4, '#6A7076')}

<!-- supply rating, printed -->
{text('24 V', 700, 11, PX1 - 30, led_y + 4, .6, '#4C5258', 'end')}
{text('DC · 2 W', 500, 8.5, PX1 - 30, led_y + 18, .8, '#6A7076', 'end')}

<!-- USB-C socket -->
<g transform="translate({CX} {PY1 - 50})">
  <rect x="-33" y="-15" width="66" height="30" rx="9" fill="#C3C8CC"/>
  <rect x="-33" y="-15" width="66" height="30" rx="9" fill="none" stroke="#8E959B" stroke-opacity=".8"/>
  <rect x="-25" y="-9" width="50" height="18" rx="9" fill="url(#usbShell)"/>
  <rect x="-21.5" y="-6" width="43" height="12" rx="6" fill="#0E1012"/>
  <rect x="-14" y="-1.8" width="28" height="3.6" rx="1" fill="#3A4046"/>
  <path d="M-20 5.5h40" stroke="#FFFFFF" stroke-opacity=".18"/>
</g>
{text('USB-C', 600, 8, CX, PY1 - 23, 1.4, '#6A7076', 'middle')}
</svg>
'''
(HERE / 'src/kelo-device.svg').write_text(svg)
