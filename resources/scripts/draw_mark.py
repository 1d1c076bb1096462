#!/usr/bin/env python3
"""Draws the program's mark for the menu bar: a template picture (black on clear, which the
menu bar tints) of a rounded key with a face, and its shut-eye twin the menu bar blinks with,
each 18 points square at 1x and 2x; and the application icon `orvessa.icns`, the same mark in
white on a blue rounded tile, packed by `png2icns` (Debian's `icnsutils`).

    python3 resources/scripts/draw_mark.py [resources folder]
"""
import math
import os
import subprocess
import sys
import tempfile

import cairo

POINTS = 18


def rounded_rect(cr, x, y, w, h, r):
    cr.new_sub_path()
    cr.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    cr.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    cr.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    cr.arc(x + r, y + r, r, math.pi, 3 * math.pi / 2)
    cr.close_path()


def draw(path, scale, eyes_open, tile=False):
    side = int(round(POINTS * scale))
    surface = cairo.ImageSurface(cairo.FORMAT_ARGB32, side, side)
    cr = cairo.Context(surface)
    cr.scale(scale, scale)
    if tile:
        # The brand's blue tile under a white mark.
        cr.set_source_rgba(70 / 255, 110 / 255, 245 / 255, 1)
        rounded_rect(cr, 0, 0, POINTS, POINTS, POINTS / 4.5)
        cr.fill()
        cr.translate(POINTS * 0.15, POINTS * 0.15)
        cr.scale(0.7, 0.7)
        cr.set_source_rgba(1, 1, 1, 1)
    else:
        cr.set_source_rgba(0, 0, 0, 1)
    # The key: a rounded square outline.
    cr.set_line_width(1.5)
    rounded_rect(cr, 1.75, 1.75, 14.5, 14.5, 4)
    cr.stroke()
    # The eyes: dots, or short strokes when shut.
    for x in (6.5, 11.5):
        if eyes_open:
            cr.arc(x, 7.5, 1.35, 0, 2 * math.pi)
            cr.fill()
        else:
            cr.set_line_width(1.2)
            cr.move_to(x - 1.5, 7.8)
            cr.line_to(x + 1.5, 7.8)
            cr.stroke()
    # The smile.
    cr.set_line_width(1.3)
    cr.arc(9, 9.6, 3.2, math.radians(30), math.radians(150))
    cr.stroke()
    surface.write_to_png(path)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(here)
    for name, eyes_open in (("menubar", True), ("menubar-blink", False)):
        draw(os.path.join(out, name + ".png"), 1, eyes_open)
        draw(os.path.join(out, name + "@2x.png"), 2, eyes_open)
    # The icon's sizes that png2icns packs (16 to 512 pixels square).
    with tempfile.TemporaryDirectory() as folder:
        pngs = []
        for side in (16, 32, 48, 128, 256, 512):
            path = os.path.join(folder, "icon_%d.png" % side)
            draw(path, side / POINTS, True, tile=True)
            pngs.append(path)
        subprocess.run(["png2icns", os.path.join(out, "orvessa.icns")] + pngs, check=True)


if __name__ == "__main__":
    main()
