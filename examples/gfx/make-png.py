#!/usr/bin/python3
"""Writes PNG versions of some of the example project's pictures from their
text descriptions (NAME.pic in this folder, the format of tests/picture.h,
read by tests/picfile.py), so that the example shows both kinds of PNG file
that pixcrunch reads:

  player.png  indexed, 4 bits a pixel, palette entries 0-15 the Spectrum's
              colours; the see-through background is a fully transparent
              palette entry in place of bright magenta
  title.png   truecolour (8-bit RGB), every pixel in its Spectrum colour,
              which pixcrunch reads as that colour's number

Each converts to exactly the bytes of its BMP twin (NAME.bmp, drawn from the
same description by tests/pic2bmp). scripts/draw-examples.sh runs this script
with Debian's Python and Pillow (python3-pil); every run writes the same bytes.

Usage: make-png.py [FOLDER]   (default: the folder of this script)
"""
import os
import sys

from PIL import Image

sys.dont_write_bytecode = True  # leave no __pycache__ in tests/
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests"))
from picfile import PictureError, read_picture  # noqa: E402

# The pictures to write, and how.
PICTURES = [
    ("player", "indexed"),
    ("title", "truecolour"),
]

MASK_COLOUR = (255, 0, 255)  # red, green, blue: see-through in a BMP file
SPECTRUM_LEVELS = (0, 205, 255)  # the levels of "palette spectrum"


def write_indexed(picture, out):
    """An indexed PNG of 4 bits a pixel holding the picture's indices and
    palette entries 0-15. Entries of the mask colour become fully transparent
    (tRNS alpha 0); their colour in the palette is black, so that it is the
    transparency alone that makes them see-through."""
    width, height, rows, palette = picture.width, picture.height, picture.rows, picture.palette
    if any(index > 15 for row in rows for index in row):
        raise PictureError(f"{out}: an index past 15 does not fit in 4 bits")
    entries = palette[:16]
    transparent = [i for i, colour in enumerate(entries) if colour == MASK_COLOUR]
    alpha = [0 if i in transparent else 255 for i in range(16)]
    entries = [(0, 0, 0) if i in transparent else colour for i, colour in enumerate(entries)]
    image = Image.new("P", (width, height))
    image.putpalette([channel for colour in entries for channel in colour])
    image.putdata([index for row in rows for index in row])
    options = {}
    if transparent:
        options["transparency"] = bytes(alpha[: transparent[-1] + 1])
    image.save(out, "PNG", **options)


def write_truecolour(picture, out):
    """A truecolour PNG (8-bit RGB): each pixel its palette entry's colour,
    which must be a Spectrum colour."""
    width, height, rows, palette = picture.width, picture.height, picture.rows, picture.palette
    pixels = []
    for y, row in enumerate(rows):
        for x, index in enumerate(row):
            colour = palette[index]
            if any(level not in SPECTRUM_LEVELS for level in colour) or len(set(colour) - {0}) > 1:
                raise PictureError(f"{out}: pixel {x},{y} is {colour}, not a Spectrum colour")
            pixels.append(colour)
    image = Image.new("RGB", (width, height))
    image.putdata(pixels)
    image.save(out, "PNG")


WRITERS = {"indexed": write_indexed, "truecolour": write_truecolour}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    try:
        for name, kind in PICTURES:
            picture = read_picture(os.path.join(folder, name + ".pic"))
            WRITERS[kind](picture, os.path.join(folder, name + ".png"))
    except PictureError as error:
        sys.exit(str(error))


if __name__ == "__main__":
    main()
