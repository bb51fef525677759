#!/usr/bin/env python3
"""Makes seeds for two harnesses from the test cases of tests/cases/.

Each case becomes one input of the whole-run harness (fuzz/corpus/pixcrunch/):
its script, then an "@@ NAME" line and the bytes of each input file (a folder
as "@@ NAME/"); and its script alone is an input of the tokeniser harness
(fuzz/corpus/tokeniser/). The files are taken from the scratch folders where
the case runner put them (BUILD/tests/scratch/CASE/work), so run the tests
first. An 8-bit picture of more than 4 KB is stored run-length compressed
when that is smaller, so that full-screen pictures fit the harness's input
length; whole runs still over 16 KB are left out: a seed should be quick to run
and mutate.

Usage: fuzz/make-seeds.py [BUILD]   (default: build)
"""
import os
import struct
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
cases = os.path.join(root, "tests", "cases")
out_dir = os.path.join(root, "fuzz", "corpus", "pixcrunch")
script_dir = os.path.join(root, "fuzz", "corpus", "tokeniser")
os.makedirs(out_dir, exist_ok=True)
os.makedirs(script_dir, exist_ok=True)



def run_length_bmp(data):
    """The same 8-bit picture with its rows run-length compressed (runs only),
    or the bytes as they were for any other file."""
    if len(data) < 54 or data[:2] != b"BM":
        return data
    offset, header_size, width, height, planes, bits, compression = struct.unpack_from(
        "<I I i i H H I", data, 10)
    if bits != 8 or compression != 0 or width <= 0 or height <= 0:
        return data
    stride = (width + 3) // 4 * 4
    if offset + stride * (height - 1) + width > len(data):
        return data
    palette = data[14 + header_size:offset]
    stream = bytearray()
    for row in range(height):
        pixels = data[offset + row * stride:offset + row * stride + width]
        x = 0
        while x < width:
            run = 1
            while x + run < width and run < 255 and pixels[x + run] == pixels[x]:
                run += 1
            stream += bytes([run, pixels[x]])
            x += run
        stream += b"\0\0" if row < height - 1 else b"\0\1"
    info = struct.pack("<I i i H H I I i i I I", 40, width, height, 1, 8, 1, len(stream),
                       2835, 2835, len(palette) // 4, 0)
    pixel_offset = 14 + 40 + len(palette)
    packed = (b"BM" + struct.pack("<I H H I", pixel_offset + len(stream), 0, 0, pixel_offset) +
              info + palette + stream)
    return packed if len(packed) < len(data) else data


for case in sorted(os.listdir(cases)):
    work = os.path.join(build, "tests", "scratch", case, "work")
    script = os.path.join(work, "script.txt")
    if not os.path.isfile(script):
        continue
    seed = bytearray(open(script, "rb").read())
    with open(os.path.join(script_dir, case), "wb") as f:
        f.write(seed)
    for entry in sorted(os.listdir(os.path.join(cases, case))):
        if entry in ("expected", "args", "script.txt"):
            continue
        name = entry[:-4] if entry.endswith((".hex", ".pic")) else entry
        path = os.path.join(work, name)
        if os.path.isdir(path):
            seed += b"\n@@ " + name.encode() + b"/\n"
        elif os.path.isfile(path):
            data = open(path, "rb").read()
            if len(data) > 4096:
                data = run_length_bmp(data)
            seed += b"\n@@ " + name.encode() + b"\n" + data
    if len(seed) <= 16 * 1024:
        with open(os.path.join(out_dir, case), "wb") as f:
            f.write(seed)
