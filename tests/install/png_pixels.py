#!/usr/bin/python3
"""Compares the pixels of two PNG files, whatever their compression.

Usage: png_pixels.py EXPECTED ACTUAL

Exits 0 when both pictures have the same size and every pixel the same
colour, else prints the first difference and exits 1. Reads 8-bit
non-interlaced RGB, RGBA and palette pictures (what pixview writes, and what
an optimiser may turn a copy of it into) with the standard library alone.
"""
import struct
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {2: 3, 3: 1, 6: 4}


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(name):
    """The picture's width, height and RGBA bytes, rows top first."""
    with open(name, "rb") as f:
        data = f.read()
    if not data.startswith(SIGNATURE):
        raise ValueError(f"{name} is not a PNG file")
    pos = len(SIGNATURE)
    header = None
    palette = b""
    alphas = b""
    compressed = bytearray()
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if len(body) != length or zlib.crc32(kind + body) != struct.unpack(
                ">I", data[pos + 8 + length:pos + 12 + length])[0]:
            raise ValueError(f"{name}: chunk {kind!r} is cut short or damaged")
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"tRNS":
            alphas = body
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError(f"{name} has no IHDR chunk")
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in CHANNELS or interlace != 0:
        raise ValueError(f"{name}: only 8-bit non-interlaced RGB, RGBA and palette "
                         f"pictures are read (bit depth {depth}, colour type {colour_type}, "
                         f"interlace {interlace})")
    step = CHANNELS[colour_type]
    stride = width * step
    raw = zlib.decompress(bytes(compressed))
    if len(raw) != height * (stride + 1):
        raise ValueError(f"{name}: the image data holds {len(raw)} bytes, "
                         f"not {height * (stride + 1)}")
    rgba = bytearray()
    above = bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        row = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = row[i - step] if i >= step else 0
            up = above[i]
            upper_left = above[i - step] if i >= step else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                row[i] = (row[i] + paeth(left, up, upper_left)) & 0xFF
            elif kind != 0:
                raise ValueError(f"{name}: row {y} has the unknown filter {kind}")
        for x in range(width):
            if colour_type == 2:
                rgba += row[x * 3:x * 3 + 3] + b"\xff"
            elif colour_type == 6:
                rgba += row[x * 4:x * 4 + 4]
            else:
                index = row[x]
                rgb = palette[index * 3:index * 3 + 3]
                if len(rgb) != 3:
                    raise ValueError(f"{name}: pixel {x},{y} names palette entry {index}, "
                                     f"past the palette's end")
                rgba += rgb + bytes([alphas[index] if index < len(alphas) else 255])
        above = row
    return width, height, bytes(rgba)


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    expected_name, actual_name = sys.argv[1:]
    try:
        expected = read_png(expected_name)
        actual = read_png(actual_name)
    except (OSError, ValueError, zlib.error) as problem:
        print(f"FAIL: {problem}", file=sys.stderr)
        return 1
    if expected[:2] != actual[:2]:
        print(f"FAIL: {actual_name} is {actual[0]}x{actual[1]}, "
              f"{expected_name} {expected[0]}x{expected[1]}", file=sys.stderr)
        return 1
    width = expected[0]
    for at in range(0, len(expected[2]), 4):
        if expected[2][at:at + 4] != actual[2][at:at + 4]:
            pixel = at // 4
            print(f"FAIL: pixel {pixel % width},{pixel // width} is "
                  f"#{actual[2][at:at + 4].hex()} (RGBA) in {actual_name}, "
                  f"#{expected[2][at:at + 4].hex()} in {expected_name}", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
