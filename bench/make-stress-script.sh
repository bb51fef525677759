#!/usr/bin/env bash
# Prints a pixcrunch script of BLOCKS blocks (default 1000) that cycles
# through every data type, each in turn uncompressed, byte- and
# word-compressed, on the example project's inputs. Run the script from
# examples/, where its file names lead.
# Usage: bench/make-stress-script.sh [BLOCKS]
set -euo pipefail
blocks="${1:-1000}"

# One input of every data type; every block they give has an even size, so
# that word compression takes each of them.
inputs=(
    'titlescreen "gfx/title.bmp"'
    'colourblock "gfx/rainbow.bmp"'
    'maskedsprite "gfx/player.bmp"'
    'unmaskedsprite "gfx/coin.bmp"'
    'lineanim "gfx/walk"'
    'gfxblock "gfx/hud.bmp"'
    'colourtile "gfx/icons.bmp"'
    'fullscreenmask "gfx/frame.bmp"'
    'tilepicture "gfx/level.bmp"'
    'greyscale "gfx/light.bmp"'
    'raw "data/level1.map"'
)
compressions=(compressnone compressbyte compressword)

echo "# Stress script: $blocks blocks of every data type and compression."
echo "org 32768"
for ((block = 0; block < blocks; ++block)); do
    input="${inputs[block % ${#inputs[@]}]}"
    compression="${compressions[(block / ${#inputs[@]}) % ${#compressions[@]}]}"
    echo "block$block $compression $input"
done
