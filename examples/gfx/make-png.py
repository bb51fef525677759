#!/usr/bin/python3
"""Writes PNG versions of some of the example project's pictures from their
text descriptions (NAME.pic in this folder, the format of tests/picture.h), so
that the example shows both kinds of PNG file that pixcrunch reads:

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

# The pictures to write, and how.
PICTURES = [
    ("player", "indexed"),
    ("title", "truecolour"),
]

MASK_COLOUR = (255, 0, 255)  # red, green, blue: see-through in a BMP file
SPECTRUM_LEVELS = (0, 205, 255)  # the levels of "palette spectrum"


class PictureError(Exception):
    pass


def read_picture(path):
    """Reads a picture description into (width, height, rows of indices,
    palette of 256 (red, green, blue) entries), as tests/picture.h does."""
    keys = {c: i for i, c in enumerate("0123456789abcdef")}
    palette = [(0, 0, 0)] * 256
    width = height = None
    rows = []
    art = None  # [x, y] of the next art row, while inside art ... end

    def put(x, y, index):
        if not (0 <= x < width and 0 <= y < height and 0 <= index <= 255):
            raise PictureError(f"{path}: pixel {x},{y} index {index} outside the picture")
        rows[y][x] = index

    with open(path, encoding="ascii") as text:
        lines = text.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    for number, line in enumerate(lines, 1):
        where = f"{path}:{number}"
        if art is not None:
            if line == "end":
                art = None
                continue
            for i, c in enumerate(line):
                if c not in keys:
                    raise PictureError(f"{where}: no key for '{c}'")
                put(art[0] + i, art[1], keys[c])
            art[1] += 1
            continue
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        command, args = words[0], words[1:]
        if command != "size" and width is None:
            raise PictureError(f"{where}: 'size' must come first")
        if command == "key":
            keys[args[0]] = int(args[1])
        elif command == "palette" and args == ["spectrum"]:
            for i in range(16):
                level = 205 if i < 8 else 255
                palette[i] = tuple(level if i & bit else 0 for bit in (2, 4, 1))
        elif command == "palette" and args == ["grey"]:
            palette = [(i, i, i) for i in range(256)]
        else:
            n = [int(a) for a in args]
            if command == "size" and len(n) == 2:
                width, height = n
                rows = [[0] * width for _ in range(height)]
            elif command == "colour" and len(n) == 4:
                index, blue, green, red = n
                palette[index] = (red, green, blue)
            elif command == "fill" and len(n) == 1:
                for y in range(height):
                    for x in range(width):
                        put(x, y, n[0])
            elif command == "rect" and len(n) == 5:
                x0, y0, w, h, index = n
                for y in range(y0, y0 + h):
                    for x in range(x0, x0 + w):
                        put(x, y, index)
            elif command == "indices" and len(n) >= 3:
                for i, index in enumerate(n[2:]):
                    put(n[0] + i, n[1], index)
            elif command == "art" and len(n) == 2:
                art = n
            else:
                raise PictureError(f"{where}: unknown or malformed command '{command}'")
    if width is None or art is not None:
        raise PictureError(f"{path}: no 'size' line, or 'art' without 'end'")
    return width, height, rows, palette


def write_indexed(picture, out):
    """An indexed PNG of 4 bits a pixel holding the picture's indices and
    palette entries 0-15. Entries of the mask colour become fully transparent
    (tRNS alpha 0); their colour in the palette is black, so that it is the
    transparency alone that makes them see-through."""
    width, height, rows, palette = picture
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
    width, height, rows, palette = picture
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
