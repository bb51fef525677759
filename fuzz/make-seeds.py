#!/usr/bin/env python3
"""Makes seeds for four harnesses: from the test cases of tests/cases/ for
the pixcrunch and tokeniser harnesses, from pixcrunch runs for the pixview
harness, and from the benchmarks' blocks for the zx0 harness.

Each case becomes one input of the whole-run harness (fuzz/corpus/pixcrunch/):
its script, then an "@@ NAME" line and the bytes of each input file (a folder
as "@@ NAME/"); and its script alone is an input of the tokeniser harness
(fuzz/corpus/tokeniser/). The files are taken from the scratch folders where
the case runner put them (BUILD/tests/scratch/CASE/work), so run the tests
first. An 8-bit picture of more than 4 KB is stored run-length compressed
when that is smaller, so that full-screen pictures fit the harness's input
length; whole runs still over 16 KB are left out: a seed should be quick to run
and mutate.

The pixview seeds (fuzz/corpus/pixview/) are binary and include files that
BUILD/pixcrunch writes: every data type under every compression, with headers
on and off and with and without org, from the example project's pictures;
every data type in one file; laid-out sprites and animations (layout lines
and their labels); the example project itself (examples/convert.sh, which
needs the assembler); and a few runs that are refused. Each is a zoom
line (or none), then "@@ a.bin" and "@@ a.inc" and their bytes.

The zx0 seeds (fuzz/corpus/zx0/) are 256-byte slices of the benchmarks'
blocks (bench/inputs.cpp), named after the block and their length: the start
of each title screen's bitmap and of its attributes (those of the screen
drawn from seed 1), sprite ink, level tile sets and maps, random bytes and a
run of one byte. They are short because the encoder's time grows with the
block: libFuzzer starts its inputs at the longest seed and lengthens them,
up to the 4096 bytes scripts/fuzz.sh allows, as new inputs stop coming. A
small program that writes them is compiled with bench/inputs.cpp ($CXX,
default c++) into a temporary folder; BUILD is not needed.

Usage: fuzz/make-seeds.py [BUILD] [HARNESS...]
  BUILD     the build folder (default: build)
  HARNESS   pixcrunch (with tokeniser), pixview or zx0 (default: all three)
"""
import os
import shlex
import struct
import subprocess
import sys
import tempfile

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
harness_names = ("pixcrunch", "pixview", "zx0")
arguments = sys.argv[1:]
build = os.path.abspath(arguments.pop(0) if arguments and arguments[0] not in harness_names else
                        os.path.join(root, "build"))
harnesses = arguments or list(harness_names)
cases = os.path.join(root, "tests", "cases")
out_dir = os.path.join(root, "fuzz", "corpus", "pixcrunch")
script_dir = os.path.join(root, "fuzz", "corpus", "tokeniser")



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


def pixcrunch_seeds():
    os.makedirs(out_dir, exist_ok=True)
    os.makedirs(script_dir, exist_ok=True)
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
    layout_seeds()


# Scripts that set every layout option, in turn and together, over the
# example project's small sprites and animation frames: a sheet of 16x16
# frames (the player and the walk frames are 16x16), shifted copies, both
# line orders and every mask interleave.
layout_scripts = {
    "layout-every-option": [
        "layout frames 8 8", "layout shifts 2", "layout columns", "layout upsidedown",
        "layout zigzag", "layout interleave lines", "layout graphicfirst", "layout invertmask"],
    "layout-each-in-turn": [
        "layout shifts 8", "layout default", "layout rows", "layout upright", "layout straight",
        "layout interleave planes", "layout maskfirst", "layout normalmask", "layout shifts 4"],
    "layout-sheet-errors": ["layout frames 16 16", "layout shifts 3"],
}


def layout_seeds():
    gfx = os.path.join(root, "examples", "gfx")
    files = {name: open(os.path.join(gfx, name), "rb").read()
             for name in ("player.bmp", "coin.bmp", "walk001.bmp", "walk002.bmp")}
    for name, options in layout_scripts.items():
        lines = ["headers off"]
        for index, option in enumerate(options):
            lines.append(option)
            data_type, picture = [("maskedsprite", "player.bmp"), ("unmaskedsprite", "coin.bmp"),
                                  ("lineanim", "walk")][index % 3]
            if data_type == "lineanim" and "frames" in " ".join(options[:index + 1]):
                picture = "player.bmp"
            lines.append('b%d compressbest %s "%s"' % (index, data_type, picture))
        seed = ("\n".join(lines) + "\n").encode()
        for file_name, data in sorted(files.items()):
            seed += b"\n@@ " + file_name.encode() + b"\n" + data
        with open(os.path.join(out_dir, name), "wb") as f:
            f.write(seed)


# A block of each data type from the example project's files, as script
# lines after the compression.
example_blocks = [
    ("coin", "unmaskedsprite", "gfx/coin.bmp"),
    ("player", "maskedsprite", "gfx/player.png"),
    ("walk", "lineanim", "gfx/walk"),
    ("hud", "gfxblock", "gfx/hud.bmp"),
    ("light", "greyscale", "gfx/light.bmp"),
    ("rainbow", "colourblock", "gfx/rainbow.bmp"),
    ("frame", "fullscreenmask", "gfx/frame.bmp"),
    ("cave", "tilepicture", "gfx/level.bmp"),
    ("title", "titlescreen", "gfx/title.bmp"),
    ("icons", "colourtile", "gfx/icons.bmp"),
    ("level1", "raw", "data/level1.map"),
    ("tune", "raw", "data/tune.bin"),
]
compressions = ["compressnone", "compressbyte", "compressword", "compresszx0", "compressbest"]


# The layouts of the pixview seeds, as the words of their layout
# statements: a sheet with every copy, each line order, each interleave with
# the mask options.
pixview_layouts = {
    "sheet-shifts8": ["frames 8 8", "shifts 8"],
    "sheet-shifts2-columns": ["frames 8 8", "shifts 2", "columns", "zigzag"],
    "shifts4-upsidedown-zigzag": ["shifts 4", "upsidedown", "zigzag"],
    "columns-interleave-lines": ["columns", "interleave lines", "graphicfirst", "invertmask"],
    "interleave-planes-shifts2": ["interleave planes", "invertmask", "shifts 2"],
}


def pixview_seed(zoom, binary, include):
    """A pixview harness input: the zoom line, then the two files."""
    return zoom.encode() + b"\n@@ a.bin\n" + binary + b"\n@@ a.inc\n" + include


def pixview_seeds():
    pixcrunch = os.path.join(build, "pixcrunch")
    seed_dir = os.path.join(root, "fuzz", "corpus", "pixview")
    os.makedirs(seed_dir, exist_ok=True)
    examples = os.path.join(root, "examples")
    seeds = {}
    with tempfile.TemporaryDirectory() as work:
        def convert(script):
            """The binary and include file that pixcrunch writes for the
            script, run in the example project's folder."""
            with open(os.path.join(work, "script.txt"), "w") as f:
                f.write(script)
            subprocess.run([pixcrunch, os.path.join(work, "script.txt"),
                            os.path.join(work, "a.bin"), os.path.join(work, "a.inc")],
                           cwd=examples, check=True, stdout=subprocess.DEVNULL)
            return (open(os.path.join(work, "a.bin"), "rb").read(),
                    open(os.path.join(work, "a.inc"), "rb").read())

        # One block a seed: each data type under each compression, headers
        # and org varied, zooms 1 to 8 and the default in turn (whole screens
        # at most 5, to stay within the harness's drawing budget).
        number = 0
        for compression in compressions:
            for tag, data_type, name in example_blocks:
                lines = []
                if number % 3 == 1:
                    lines.append("org 32768")
                elif number % 3 == 2:
                    lines.append("org 49152")
                if number % 2 == 1:
                    lines.append("headers off")
                lines.append('%s %s %s "%s"' % (tag, compression, data_type, name))
                zoom = ["", "1", "2", "3", "4", "5", "6", "7", "8"][number % 9]
                if data_type in ("titlescreen", "fullscreenmask") and zoom > "5":
                    zoom = "5"
                seeds["%s-%s" % (data_type, compression[8:])] = pixview_seed(
                    zoom, *convert("\n".join(lines) + "\n"))
                number += 1

        # Every data type in one file, headers switched off halfway.
        for compression in compressions:
            lines = ["org 30000", "limit 20000"]
            for index, (tag, data_type, name) in enumerate(example_blocks):
                if index == len(example_blocks) // 2:
                    lines.append("headers off")
                lines.append('%s %s %s "%s"' % (tag, compression, data_type, name))
            seeds["every-type-" + compression[8:]] = pixview_seed(
                "2", *convert("\n".join(lines) + "\n"))

        # Laid-out sprites and animations: each layout over the example's
        # sprites and walk frames (the player as a sheet of 8x8 frames too),
        # under the compressions in turn, headers on and off.
        for number, (name, options) in enumerate(sorted(pixview_layouts.items())):
            compression = compressions[number % len(compressions)]
            lines = ["org 32768"] + (["headers off"] if number % 2 else [])
            lines += ["layout " + option for option in options]
            for tag, data_type, picture in (("player", "maskedsprite", "gfx/player.png"),
                                            ("coin", "unmaskedsprite", "gfx/coin.bmp"),
                                            ("walk", "lineanim", "gfx/walk")):
                if data_type == "lineanim" and options[0].startswith("frames"):
                    picture = "gfx/player.png"
                lines.append('%s %s %s "%s"' % (tag, compression, data_type, picture))
            seeds["layout-" + name] = pixview_seed(
                str(1 + number % 4), *convert("\n".join(lines) + "\n"))

        # The example project.
        subprocess.run([os.path.join(examples, "convert.sh"), pixcrunch,
                        os.path.join(build, "pagewrap", "pagewrap"), work],
                       check=True, stdout=subprocess.DEVNULL)
        for name in ("assets", "bank3"):
            seeds["example-" + name] = pixview_seed(
                "", open(os.path.join(work, name + ".bin"), "rb").read(),
                open(os.path.join(work, name + ".inc"), "rb").read())

    # Runs that are refused, or whose folder is in the way.
    coin = seeds["unmaskedsprite-none"].split(b"\n@@ ", 1)[1]
    seeds["zoom-9"] = b"9\n@@ " + coin
    seeds["zoom-empty"] = b"\n\n@@ " + coin
    seeds["out-is-a-file"] = b"\n@@ " + coin + b"\n@@ out\n"
    seeds["out-is-there"] = b"\n@@ " + coin + b"\n@@ out/\n"
    seeds["binary-missing"] = b"\n@@ a.inc\n" + coin.split(b"\n@@ a.inc\n", 1)[1]
    seeds["binary-is-a-folder"] = b"\n@@ a.bin/\n@@ a.inc\n" + coin.split(b"\n@@ a.inc\n", 1)[1]

    for name, seed in sorted(seeds.items()):
        if len(seed) > 16 * 1024:
            print("%s: %d bytes, left out" % (name, len(seed)))
            continue
        with open(os.path.join(seed_dir, name), "wb") as f:
            f.write(seed)


# Writes slices of the benchmark blocks into the folder given, each named
# after its block and its length.
zx0_blocks_program = r"""
#include "inputs.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

void Write(const std::string &folder, const std::string &name, const bench::Bytes &bytes,
           size_t from, size_t count)
{
    const std::string path = folder + "/" + name + "-" + std::to_string(count);
    FILE *file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data() + from, 1, count, file) != count ||
        std::fclose(file) != 0)
        std::perror(path.c_str());
}

} // namespace

int main(int, char **argv)
{
    const std::string folder = argv[1];
    const size_t kLength = 256;
    const std::vector<bench::NamedBlock> screens = bench::BenchmarkScreens();
    for (int kind = 0; kind < bench::kScreenKinds; ++kind) {
        const std::string name = "screen-" + screens[static_cast<size_t>(kind)].name;
        Write(folder, name + "-bitmap", screens[static_cast<size_t>(kind)].data, 0, kLength);
        Write(folder, name + "-attributes", bench::GeneratedScreen(kind, 1), 6144, kLength);
    }
    Write(folder, "sprite-ink", bench::SpriteData(), 4096, kLength);
    const bench::Bytes levels = bench::LevelMapSet();
    Write(folder, "level-tiles", levels, 0, kLength);
    Write(folder, "level-maps", levels, 4096, kLength);
    Write(folder, "incompressible", bench::IncompressibleData(), 0, kLength);
    Write(folder, "one-byte-run", bench::RepetitiveData(), 0, kLength);
    return 0;
}
"""


def zx0_seeds():
    seed_dir = os.path.join(root, "fuzz", "corpus", "zx0")
    os.makedirs(seed_dir, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "zx0_blocks.cpp")
        program = os.path.join(work, "zx0_blocks")
        with open(source, "w") as f:
            f.write(zx0_blocks_program)
        subprocess.run(shlex.split(os.environ.get("CXX", "c++")) + [
            "-std=c++17", "-O2", "-I", root, "-I", os.path.join(root, "bench"),
            "-I", os.path.join(root, "tests"), source, os.path.join(root, "bench", "inputs.cpp"),
            "-o", program], check=True)
        subprocess.run([program, seed_dir], check=True)


if "pixcrunch" in harnesses:
    pixcrunch_seeds()
if "pixview" in harnesses:
    pixview_seeds()
if "zx0" in harnesses:
    zx0_seeds()
