#!/usr/bin/env bash
# Redraws the example project's BMP files from their text descriptions
# (examples/gfx/NAME.pic into examples/gfx/NAME.bmp). Run it after editing a
# description; the tests check that the two agree.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh"
for picture in "$root"/examples/gfx/*.pic; do
    "$build/tests/pic2bmp" "$picture" "${picture%.pic}.bmp"
done
echo "Drew the BMP files in examples/gfx"
