#!/usr/bin/env bash
# Configures and builds the project in build/ (or $BUILD_DIR).
# Usage: scripts/build.sh [cmake options...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

generator=()
if command -v ninja >/dev/null 2>&1; then
    generator=(-G Ninja)
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" "${generator[@]}" "$@"
else
    cmake "$build" "$@" >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
