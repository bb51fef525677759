#!/usr/bin/env bash
# Builds the given targets in the Release build the benchmarks use:
# $BUILD_DIR, default build-release/, configured when missing (without the
# tests). The benchmark scripts run it before they measure.
# Usage: bench/release-build.sh TARGET...
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-release}"

"$root/scripts/setup.sh"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPIXCRUNCH_BUILD_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target "$@" >/dev/null
