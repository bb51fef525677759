#!/usr/bin/env bash
# Installs what is missing, builds pixcrunch and converts the example project:
# examples/assets.txt into build/examples/assets.bin and assets.inc.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh"
mkdir -p "$build/examples"
cd "$root/examples"
"$build/pixcrunch" assets.txt "$build/examples/assets.bin" "$build/examples/assets.inc"
echo "Wrote $build/examples/assets.bin and $build/examples/assets.inc"
