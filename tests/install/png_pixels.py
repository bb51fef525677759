#!/usr/bin/python3
"""Compares the pixels of two PNG files, whatever their compression.

Usage: png_pixels.py EXPECTED ACTUAL

Exits 0 when both pictures have the same size and every pixel the same
colour, else prints the first difference and exits 1. Reads 8-bit
non-interlaced RGB, RGBA and palette pictures (what pixview writes, and what
an optimiser may turn a copy of it into) with the standard library alone.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from pngpixels import read_png  # noqa: E402


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    expected_name, actual_name = sys.argv[1:]
    try:
        expected = read_png(expected_name)
        actual = read_png(actual_name)
    except (OSError, ValueError) as problem:
        print(f"FAIL: {problem}", file=sys.stderr)
        return 1
    if expected[:2] != actual[:2]:
        print(f"FAIL: {actual_name} is {actual[0]}x{actual[1]}, "
              f"{expected_name} {expected[0]}x{expected[1]}", file=sys.stderr)
        return 1
    width = expected[0]
    expected_pixels, actual_pixels = b"".join(expected[2]), b"".join(actual[2])
    for at in range(0, len(expected_pixels), 4):
        if expected_pixels[at:at + 4] != actual_pixels[at:at + 4]:
            pixel = at // 4
            print(f"FAIL: pixel {pixel % width},{pixel // width} is "
                  f"#{actual_pixels[at:at + 4].hex()} (RGBA) in {actual_name}, "
                  f"#{expected_pixels[at:at + 4].hex()} in {expected_name}", file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
