#!/usr/bin/python3
"""Prints SVG path data for a line of text set in Rethink Sans, so that the drawings
carry their lettering as outlines and look the same without the font installed.

usage: text_path.py TEXT WEIGHT SIZE X BASELINE [LETTER_SPACING] [--italic]
"""
import sys
from pathlib import Path

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

FILES = Path(__file__).resolve().parent.parent / 'node_modules/@fontsource-variable/rethink-sans/files'


def text_path(text, weight, size, x, baseline, spacing=0.0, italic=False):
    name = 'rethink-sans-latin-wght-%s.woff2' % ('italic' if italic else 'normal')
    font = instancer.instantiateVariableFont(TTFont(str(FILES / name)), {'wght': weight})
    scale = size / font['head'].unitsPerEm
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()
    pen = SVGPathPen(glyphs, ntos=lambda v: ('%.2f' % v).rstrip('0').rstrip('.'))
    cursor = x
    for char in text:
        name = cmap[ord(char)]
        # Font units grow upwards; SVG units grow downwards.
        glyphs[name].draw(TransformPen(pen, (scale, 0, 0, -scale, cursor, baseline)))
        cursor += glyphs[name].width * scale + spacing
    return pen.getCommands(), cursor - spacing - x


if __name__ == '__main__':
    args = [a for a in sys.argv[1:] if a != '--italic']
    d, width = text_path(args[0], float(args[1]), float(args[2]), float(args[3]), float(args[4]),
                         float(args[5]) if len(args) > 5 else 0.0, '--italic' in sys.argv)
    print(d)
    print('width %.2f' % width, file=sys.stderr)
