#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs
# every test: first on the normal build (build/, or $BUILD_DIR), then on a
# build with AddressSanitizer and UndefinedBehaviorSanitizer
# (build-sanitize/, or $SANITIZE_BUILD_DIR), where any bad memory access,
# leak or undefined behaviour fails the test that met it; last, every fuzz
# harness runs for a few seconds on its seeds (scripts/fuzz.sh).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
sanitize_build="${SANITIZE_BUILD_DIR:-$root/build-sanitize}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh" -DPIXCRUNCH_BUILD_TESTS=ON -DPIXCRUNCH_WERROR=ON
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"

echo "Running the tests with the sanitizers"
BUILD_DIR="$sanitize_build" "$root/scripts/build.sh" -DPIXCRUNCH_SANITIZE=ON \
    -DPIXCRUNCH_BUILD_TESTS=ON -DPIXCRUNCH_BUILD_BENCHMARKS=OFF -DPIXCRUNCH_WERROR=ON \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1"
ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$sanitize_build" --output-on-failure -j "$(nproc)"

"$root/scripts/fuzz.sh" 8
