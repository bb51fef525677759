#!/usr/bin/env bash
# Converts the example project with the given programs, and assembles the
# example program, into OUTDIR:
#   assets.bin, assets.inc   everything loaded at 32768 (assets.txt)
#   bank3.bin, bank3.inc     the later levels, addressed for bank 3 at 49152
#   bank3.bank               bank3.bin behind the loader that fills bank 3
#   cave.tap                 cave.asm with assets.bin, assembled with pasmo into a
#                            tape file with a BASIC loader
#   view/                    with PIXVIEW: every block of assets.bin drawn, one
#                            PNG file a block and index.html
# Usage: examples/convert.sh PIXCRUNCH PAGEWRAP OUTDIR [PIXVIEW]
# (PASMO names the assembler when it is not the pasmo on the PATH.)
set -euo pipefail
[ $# -eq 3 ] || [ $# -eq 4 ] || { echo "usage: $0 PIXCRUNCH PAGEWRAP OUTDIR [PIXVIEW]" >&2; exit 2; }
pixcrunch="$(realpath "$1")"
pagewrap="$(realpath "$2")"
mkdir -p "$3"
out="$(realpath "$3")"
pixview=""
if [ $# -eq 4 ]; then
    pixview="$(realpath "$4")"
fi

cd "$(dirname "${BASH_SOURCE[0]}")"
"$pixcrunch" assets.txt "$out/assets.bin" "$out/assets.inc"
"$pixcrunch" bank3.txt "$out/bank3.bin" "$out/bank3.inc"
"$pagewrap" "$out/bank3.bin" 3 "$out/bank3.bank"
"${PASMO:-pasmo}" --tapbas --name cave -I "$out" cave.asm "$out/cave.tap"
if [ -n "$pixview" ]; then
    # Run beside the files, so that the page names them as assets.bin and
    # assets.inc rather than by the build folder's path.
    (cd "$out" && "$pixview" assets.bin assets.inc view)
fi
