#!/usr/bin/env bash
# Builds pixcrunch_compression and prints its table: for the example project's
# blocks and the benchmarks' data, the stream sizes of the byte and word
# run-length writers and of ZX0 (the encoder's, and the shortest there is for
# blocks up to 8192 bytes), ZX0's encode time and its peak memory.
#
# Usage: bench/compression-table.sh [--runs N] [--exact-limit BYTES]
#   --runs N             encode each block N times, print the best (default 5)
#   --exact-limit BYTES  the largest block given the shortest stream (default
#                        8192; 51200 takes minutes and gigabytes)
# The program is built in $BUILD_DIR (default build-release/, a Release
# build, made when missing).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-release}"

"$root/bench/release-build.sh" pixcrunch_compression

echo "$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt") build in $build"
"$build/bench/pixcrunch_compression" "$@" "$root/examples"
