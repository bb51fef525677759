#!/usr/bin/env bash
# Builds pixcrunch_compression and prints its table: for the example project's
# blocks, the benchmarks' data and blocks that look like a real program's
# (screens, sprite sheets, level maps), the stream sizes of the byte and word
# run-length writers and of ZX0 (the encoder's, and the shortest there is),
# ZX0's encode time and its peak memory, with the totals, the worst block and
# the slowest.
#
# Usage: bench/compression-table.sh [--runs N] [--exact-limit BYTES] [--compute-optimum]
#   --runs N             encode each block N times, print the best (default 5)
#   --exact-limit BYTES  work out the shortest stream of blocks up to BYTES
#                        that bench/optimum-sizes.txt does not know (default
#                        8192); larger ones print "-"
#   --compute-optimum    work out the shortest stream of every block that
#                        bench/optimum-sizes.txt does not know, and rewrite it
#                        (a minute or two for all; run it under nice)
# The program is built in $BUILD_DIR (default build-release/, a Release
# build, made when missing).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-release}"

"$root/bench/release-build.sh" pixcrunch_compression

echo "$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt") build in $build"
"$build/bench/pixcrunch_compression" --optimum-file "$root/bench/optimum-sizes.txt" "$@" \
    "$root/examples"
