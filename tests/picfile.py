"""The test-picture format of tests/picture.h, read in Python, and the
little-endian fields of binary picture files.

The scripts that draw fixtures and example pictures with real image tools
read the same NAME.pic descriptions as the C++ tests, through this module, so
that a description means the same picture everywhere. The grammar is the one
picture.h documents and this reader follows it command for command, with the
same faults refused:

    size W H               width and height (required, first)
    palette spectrum       entries 0-15: the Spectrum's colours, 8-15 bright
    palette grey           entry i is the grey of level i, for every i
    colour I B G R         palette entry I is blue B, green G, red R
    key C I                in art, the character C stands for index I
    fill I                 every pixel gets index I
    rect X Y W H I         the rectangle at X,Y of W by H pixels gets index I
    indices X Y I I ...    indices placed left to right from pixel X,Y
    art X Y                rows of characters up to a line "end"

A script imports it with the folder tests/ put on sys.path first.
"""
import re
import struct

BLACK = (0, 0, 0)
DIM_LEVEL = 205  # the level of the dim colours of "palette spectrum"
_NUMBER = re.compile(r"[+-]?[0-9]+\Z")


class PictureError(ValueError):
    """A fault in a picture description, with the file and line."""


def spectrum_palette(level=DIM_LEVEL):
    """The Spectrum's sixteen colours as (red, green, blue), in colour-number
    order (bit 0 blue, bit 1 red, bit 2 green, 8-15 bright): the dim ones at
    `level`, the bright ones at 255. Entry 8, bright black, is black."""
    colours = []
    for i in range(16):
        value = level if i < 8 else 255
        colours.append((value if i & 2 else 0, value if i & 4 else 0, value if i & 1 else 0))
    return colours


class Picture:
    """A picture description read: `width`, `height`, `palette` (256 colours
    as (red, green, blue)) and `rows` of palette indices, top row first."""

    def __init__(self, width, height, palette, rows):
        self.width = width
        self.height = height
        self.palette = palette
        self.rows = rows

    def colour(self, x, y):
        return self.palette[self.rows[y][x]]

    def used(self):
        """One more than the highest index any pixel has (0 without pixels)."""
        return max((max(row) for row in self.rows if row), default=-1) + 1


def read_picture(path):
    """Reads the description in the file at `path`; a fault raises
    PictureError naming the file and the line."""
    # Latin-1 keeps every byte one character, as the C++ reader sees them.
    with open(path, encoding="latin-1", newline="") as text:
        return parse_picture(text.read(), path)


def parse_picture(text, where="picture"):
    """Reads a description from `text`; `where` names it in faults."""
    keys = {c: i for i, c in enumerate("0123456789abcdef")}
    width = height = None
    rows = []
    palette = [BLACK] * 256
    art = None  # [x, y] of the next art row, inside "art ... end"

    def put(x, y, index):
        if not (0 <= x < width and 0 <= y < height and 0 <= index <= 255):
            return False
        rows[y][x] = index
        return True

    lines = text.split("\n")
    if lines[-1] == "":
        lines.pop()  # the end of the last line, not a line of its own
    for number, line in enumerate(lines, 1):
        def fault(what):
            return PictureError(f"{where}: line {number}: {what}")

        if art is not None:
            if line == "end":
                art = None
                continue
            for i, c in enumerate(line):
                if c not in keys:
                    raise fault(f"no key for '{c}'")
                if not put(art[0] + i, art[1], keys[c]):
                    raise fault("art outside the picture")
            art[1] += 1
            continue
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        command, args = words[0], words[1:]
        if command != "size" and width is None:
            raise fault("'size' must come first")
        if command == "key":
            if len(args) < 2 or len(args[0]) != 1 or not _NUMBER.match(args[1]):
                raise fault("key C I")
            keys[args[0]] = int(args[1])
            continue
        if command == "palette":
            which = args[0] if args else ""
            if which == "grey":
                palette[:] = [(i, i, i) for i in range(256)]
            elif which == "spectrum":
                palette[:16] = spectrum_palette()
            else:
                raise fault("palette spectrum or palette grey")
            continue
        if not all(_NUMBER.match(a) for a in args):
            raise fault("numbers expected")
        n = [int(a) for a in args]
        if command == "size" and len(n) == 2 and n[0] >= 0 and n[1] >= 0:
            width, height = n
            rows = [[0] * width for _ in range(height)]
        elif command == "colour" and len(n) == 4:
            if any(not 0 <= v <= 255 for v in n):
                raise fault("colour values run from 0 to 255")
            index, blue, green, red = n
            palette[index] = (red, green, blue)
        elif command == "fill" and len(n) == 1:
            for y in range(height):
                for x in range(width):
                    if not put(x, y, n[0]):
                        raise fault("bad index")
        elif command == "rect" and len(n) == 5:
            x0, y0, w, h, index = n
            for y in range(y0, y0 + h):
                for x in range(x0, x0 + w):
                    if not put(x, y, index):
                        raise fault("rect outside the picture")
        elif command == "indices" and len(n) >= 3:
            for i, index in enumerate(n[2:]):
                if not put(n[0] + i, n[1], index):
                    raise fault("indices outside the picture")
        elif command == "art" and len(n) == 2:
            art = n
        else:
            raise fault(f"unknown or malformed command '{command}'")
    if width is None:
        raise PictureError(f"{where}: no 'size' line")
    if art is not None:
        raise PictureError(f"{where}: 'art' without 'end'")
    return Picture(width, height, palette, rows)


# ---------------------------------------------------------------- little-endian fields

def u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def s32(data, at):
    return struct.unpack_from("<i", data, at)[0]


def put32(data, at, value):
    """Stores `value` as 32 bits at `at` of a bytearray; a negative value is
    stored as its two's complement."""
    struct.pack_into("<I", data, at, value & 0xFFFFFFFF)
