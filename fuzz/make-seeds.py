#!/usr/bin/env python3
"""Makes seeds for two harnesses from the test cases of tests/cases/.

Each case becomes one input of the whole-run harness (fuzz/corpus/pixcrunch/):
its script, then an "@@ NAME" line and the bytes of each input file (a folder
as "@@ NAME/"); and its script alone is an input of the tokeniser harness
(fuzz/corpus/tokeniser/). The files are taken from the scratch folders where
the case runner put them (BUILD/tests/scratch/CASE/work), so run the tests
first. Whole runs over 12 KB are left out: a seed should be quick to run and
mutate.

Usage: fuzz/make-seeds.py [BUILD]   (default: build)
"""
import os
import sys

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
cases = os.path.join(root, "tests", "cases")
out_dir = os.path.join(root, "fuzz", "corpus", "pixcrunch")
script_dir = os.path.join(root, "fuzz", "corpus", "tokeniser")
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
            seed += b"\n@@ " + name.encode() + b"\n" + open(path, "rb").read()
    if len(seed) <= 12 * 1024:
        with open(os.path.join(out_dir, case), "wb") as f:
            f.write(seed)
