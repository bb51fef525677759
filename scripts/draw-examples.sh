#!/usr/bin/env bash
# Redraws the example project's pictures from their text descriptions:
# examples/gfx/NAME.pic into examples/gfx/NAME.bmp (tests/pic2bmp), and the
# PNG versions that examples/gfx/make-png.py writes of some of them (Pillow,
# Debian's python3-pil). Run it after editing a description; the tests check
# that each BMP file is what its description draws and that each PNG file
# converts to the same bytes as its BMP twin.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh" python3-pil
"$root/scripts/build.sh"
for picture in "$root"/examples/gfx/*.pic; do
    "$build/tests/pic2bmp" "$picture" "${picture%.pic}.bmp"
done
/usr/bin/python3 "$root/examples/gfx/make-png.py"
echo "Drew the BMP and PNG files in examples/gfx"
