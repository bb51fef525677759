#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" -DPIXCRUNCH_BUILD_TESTS=ON -DPIXCRUNCH_WERROR=ON
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
