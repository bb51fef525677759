#!/usr/bin/env bash
# Checks that each PNG file of the example project (examples/gfx/NAME.png)
# converts to exactly the bytes of its BMP twin (examples/gfx/NAME.bmp): the
# block of examples/assets.txt that reads the PNG file, run as a one-block
# script on the PNG file and again on the BMP file, must give the same binary
# file and the same include file but for its "; Input file:" line.
# Usage: tests/example_png_twins.sh PIXCRUNCH EXAMPLES SCRATCH
set -euo pipefail
[ $# -eq 3 ] || { echo "usage: $0 PIXCRUNCH EXAMPLES SCRATCH" >&2; exit 2; }
pixcrunch="$(realpath "$1")"
examples="$(realpath "$2")"
rm -rf "$3"
mkdir -p "$3"
scratch="$(realpath "$3")"

shopt -s nullglob
pngs=("$examples"/gfx/*.png)
[ ${#pngs[@]} -gt 0 ] || { echo "No PNG files in $examples/gfx"; exit 1; }

failed=0
fail() {
    echo "$name.png: $*"
    failed=1
}
for png in "${pngs[@]}"; do
    name="$(basename "$png" .png)"
    # A file named .png that holds a BMP would pass for the wrong reason.
    if [ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]; then
        fail "not a PNG file"
        continue
    fi
    [ -f "$examples/gfx/$name.bmp" ] || { fail "no BMP twin gfx/$name.bmp"; continue; }
    block="$(awk -v file="\"gfx/$name.png\"" '$4 == file { print $1, $2, $3 }' \
        "$examples/assets.txt")"
    [ "$(printf '%s' "$block" | grep -c .)" -eq 1 ] ||
        { fail "not read by exactly one block of assets.txt"; continue; }

    converted=1
    for kind in png bmp; do
        folder="$scratch/$name/$kind"
        mkdir -p "$folder"
        ln -s "$examples/gfx" "$folder/gfx"
        echo "$block \"gfx/$name.$kind\"" >"$folder/script.txt"
        if ! (cd "$folder" && "$pixcrunch" script.txt out.bin out.inc >console.txt 2>&1); then
            fail "the $kind file does not convert:"
            cat "$folder/console.txt"
            converted=0
        fi
    done
    [ "$converted" -eq 1 ] || continue
    cmp "$scratch/$name/png/out.bin" "$scratch/$name/bmp/out.bin" ||
        fail "the binary file differs from its BMP twin's"
    diff <(grep -v '^; Input file:' "$scratch/$name/png/out.inc") \
        <(grep -v '^; Input file:' "$scratch/$name/bmp/out.inc") ||
        fail "the include file differs from its BMP twin's"
done
[ "$failed" -eq 0 ] && echo "Every PNG file converts as its BMP twin: ${pngs[*]##*/}"
exit "$failed"
