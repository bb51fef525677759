#!/usr/bin/env bash
# Installs what is missing, builds the tools and converts the example project
# into build/examples/: assets.bin and assets.inc from examples/assets.txt,
# bank3.bin and bank3.inc from examples/bank3.txt, bank3.bank, the bank file
# that pagewrap makes of bank3.bin, cave.tap, the example program
# (examples/cave.asm) that pasmo assembles with assets.bin into a tape file,
# and view/, every block of assets.bin drawn by pixview (index.html and one
# PNG file a block).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh"
"$root/examples/convert.sh" "$build/pixcrunch" "$build/pagewrap/pagewrap" "$build/examples" \
    "$build/pixview/pixview"
echo "Wrote the example project's files to $build/examples; load cave.tap into a Spectrum emulator"
echo "and open $build/examples/view/index.html in a browser to see every block"
