#!/usr/bin/env python3
"""Draws the pictures with printed words that the photo tools' tests read back through
text recognition: a shop receipt, a parking sign and a shop sign in English and Hebrew, dark DejaVu Sans (Debian's
fonts-dejavu-core) on white. Nothing is fetched; run it again only to change them.

    /usr/bin/python3 testing/pictures/draw_text_pictures.py [folder]
"""
import os
import sys

import cairo

PICTURES = {
    "receipt.png": (420, 220, ["CORNER BAKERY", "Espresso 12.00", "TOTAL 12.00"]),
    "parking.png": (420, 160, ["PARKING LEVEL B3", "Row 14"]),
    # The Hebrew line is drawn letter by letter from the left: no recogniser here reads it.
    "sign.png": (420, 220, ["OPEN DAILY", "\u05e4\u05ea\u05d5\u05d7 \u05db\u05dc \u05d9\u05d5\u05dd", "CLOSED SATURDAY"]),
}


def draw(path, width, height, lines):
    surface = cairo.ImageSurface(cairo.FORMAT_RGB24, width, height)
    cr = cairo.Context(surface)
    cr.set_source_rgb(1, 1, 1)
    cr.paint()
    cr.set_source_rgb(0.05, 0.05, 0.05)
    cr.select_font_face("DejaVu Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    cr.set_font_size(30)
    for i, line in enumerate(lines):
        cr.move_to(24, 56 + 52 * i)
        cr.show_text(line)
    surface.write_to_png(path)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for name, (width, height, lines) in PICTURES.items():
        draw(os.path.join(folder, name), width, height, lines)


if __name__ == "__main__":
    main()
