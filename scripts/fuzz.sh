#!/usr/bin/env bash
# Builds the libFuzzer harnesses (fuzz/) with Clang in build-fuzz/ (or
# $FUZZ_BUILD_DIR), installing Clang and its runtime when missing, and runs
# each harness for SECONDS seconds, two at a time, on its seed inputs and what
# earlier runs found. Prints each harness's executions, coverage and findings,
# and fails when any harness found a crash, a leak, a hang or an input that
# broke one of its checks.
#
# Usage: scripts/fuzz.sh [SECONDS] [HARNESS...]
#   SECONDS   time per harness (default 60)
#   HARNESS   tokeniser, bitmap, writer, zx0, pixcrunch, pagewrap, pixview (default: all)
#
# The inputs each harness keeps are in build-fuzz/corpus/HARNESS/; the
# inputs that found something in build-fuzz/findings/ (see the README).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${1:-60}"
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(tokeniser bitmap writer zx0 pixcrunch pagewrap pixview)

"$root/scripts/setup.sh" clang libclang-rt-14-dev
BUILD_DIR="$build" "$root/scripts/build.sh" -DCMAKE_CXX_COMPILER=clang++ \
    -DPIXCRUNCH_BUILD_FUZZERS=ON -DPIXCRUNCH_BUILD_TESTS=OFF -DPIXCRUNCH_BUILD_BENCHMARKS=OFF \
    -DPIXCRUNCH_WERROR=ON

# The seed folders and the longest input of each harness. The first folder
# is where the harness keeps the inputs it finds; the others are only read.
seeds() {
    case "$1" in
    tokeniser) echo "$root/fuzz/corpus/tokeniser" ;;
    bitmap) echo "$root/tests/fixtures/bmpsuite/g $root/tests/fixtures/bmpsuite/q" \
                 "$root/tests/fixtures/bmpsuite/b $root/tests/fixtures/bmp/tools" \
                 "$root/tests/fixtures/png" ;;
    writer) echo "$root/fuzz/corpus/writer" ;;
    zx0) echo "$root/fuzz/corpus/zx0" ;;
    pixcrunch) echo "$root/fuzz/corpus/pixcrunch" ;;
    pagewrap) echo "$root/fuzz/corpus/pagewrap" ;;
    pixview) echo "$root/fuzz/corpus/pixview" ;;
    *) echo "Unknown harness '$1'" >&2; exit 2 ;;
    esac
}
max_len() {
    case "$1" in
    writer) echo 53248 ;;     # past a block's capacity
    bitmap | pixcrunch | pixview) echo 16384 ;;
    zx0) echo 4096 ;;         # small blocks, so that many run a second
    *) echo 4096 ;;
    esac
}

run_one() {
    local name="$1" corpus="$build/corpus/$1" findings="$build/findings"
    mkdir -p "$corpus" "$findings"
    # shellcheck disable=SC2046
    "$build/fuzz/${name}_fuzz" "$corpus" $(seeds "$name") \
        -max_total_time="$seconds" -max_len="$(max_len "$name")" -timeout=10 \
        -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$findings/$name-" \
        >"$build/$name.log" 2>&1 || true
}

for name in "${harnesses[@]}"; do
    seeds "$name" >/dev/null
    rm -f "$build/findings/$name-"*
done
echo "Fuzzing ${harnesses[*]} for $seconds s each, two at a time"
running=0
for name in "${harnesses[@]}"; do
    run_one "$name" &
    running=$((running + 1))
    if [ "$running" -ge 2 ]; then
        wait -n
        running=$((running - 1))
    fi
done
wait

status=0
printf '%-10s %12s %10s %16s %9s %s\n' harness executions exec/s "coverage (edges)" features findings
for name in "${harnesses[@]}"; do
    log="$build/$name.log"
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
    edges=$(sed -n 's/^INFO: Loaded 1 modules *(\([0-9]*\) inline 8-bit counters).*/\1/p' "$log" | head -1)
    last=$(grep -E '^#[0-9]+' "$log" | grep -o 'cov: [0-9]* ft: [0-9]*' | tail -1 || true)
    cov=$(echo "$last" | awk '{print $2}')
    ft=$(echo "$last" | awk '{print $4}')
    found=$(find "$build/findings" -name "$name-*" | wc -l)
    printf '%-10s %12s %10s %16s %9s %s\n' "$name" "${runs:-?}" "${speed:-?}" \
        "${cov:-?} of ${edges:-?}" "${ft:-?}" "$found"
    if [ "$found" -ne 0 ] || [ -z "$runs" ]; then
        status=1
        echo "  $name: see $log" >&2
        find "$build/findings" -name "$name-*" -printf '  %p\n' >&2
    fi
done
exit "$status"
