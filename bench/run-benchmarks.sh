#!/usr/bin/env bash
# Builds pixcrunch_bench and runs every benchmark several times, printing the
# median of each: "pixels" is input pixels per second (the loader and the
# converters; raw counts bytes), bytes_per_second is bytes of input per second
# (the tokeniser and the writers). Rates are per CPU second, so that other
# work on the machine disturbs them less.
#
# Usage: bench/run-benchmarks.sh [benchmark options...]
#   e.g. --benchmark_filter=convert/ to run the converters only, or
#        --benchmark_repetitions=15 for more runs (default 9).
# The program is built in $BUILD_DIR (default build-release/, a Release
# build, made when missing).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$root/build-release}"

"$root/bench/release-build.sh" pixcrunch_bench

echo "$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt") build in $build"
# The repetitions of all benchmarks run in random order, so that a spell of
# other work on the machine spreads over them instead of spoiling one; the
# medians are printed sorted by name. Options given later win, so the
# caller's override these defaults.
if ! output="$("$build/bench/pixcrunch_bench" --benchmark_repetitions=9 \
    --benchmark_min_time=0.2 --benchmark_enable_random_interleaving=true \
    --benchmark_display_aggregates_only=true "$@" 2>&1)"; then
    echo "$output"
    exit 1
fi
grep -v -E '_(median|mean|stddev|cv) ' <<<"$output"
grep -E '_median ' <<<"$output" | sort || true
