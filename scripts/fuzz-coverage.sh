#!/usr/bin/env bash
# Reports how much of the tools' own source each fuzz harness reaches: builds
# the harnesses with Clang's source coverage in build-fuzz-coverage/, runs
# each once over its seeds and the inputs scripts/fuzz.sh kept
# (build-fuzz/corpus/HARNESS/, or $FUZZ_BUILD_DIR), and prints the lines and
# branches covered in the files that harness drives.
#
# Usage: scripts/fuzz-coverage.sh [HARNESS...]   (default: all)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
fuzz_build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
build="$root/build-fuzz-coverage"
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(tokeniser bitmap writer zx0 pixcrunch pagewrap)

"$root/scripts/setup.sh" clang libclang-rt-14-dev llvm
BUILD_DIR="$build" "$root/scripts/build.sh" -DCMAKE_CXX_COMPILER=clang++ \
    -DPIXCRUNCH_BUILD_FUZZERS=ON -DPIXCRUNCH_BUILD_TESTS=OFF -DPIXCRUNCH_BUILD_BENCHMARKS=OFF \
    -DCMAKE_CXX_FLAGS="-fprofile-instr-generate -fcoverage-mapping" >/dev/null

# The seeds of each harness, as scripts/fuzz.sh gives them, and the source
# files it is meant to drive.
inputs() {
    case "$1" in
    bitmap) echo "$root/tests/fixtures/bmpsuite/g $root/tests/fixtures/bmpsuite/q" \
                 "$root/tests/fixtures/bmpsuite/b $root/tests/fixtures/bmp/tools" ;;
    *) echo "$root/fuzz/corpus/$1" ;;
    esac
}
sources() {
    case "$1" in
    tokeniser) echo "$root/tokeniser" ;;
    bitmap) echo "$root/bitmap" ;;
    writer) echo "$root/writer" ;;
    zx0) echo "$root/writer/zx0parse.cpp $root/writer/zx0emit.cpp" ;;
    pixcrunch) echo "$root/driver $root/process $root/tokeniser $root/writer $root/bitmap" ;;
    pagewrap) echo "$root/pagewrap" ;;
    esac
}

printf '%-10s %8s %14s %16s\n' harness inputs "lines covered" "branches covered"
for name in "${harnesses[@]}"; do
    corpus="$fuzz_build/corpus/$name"
    mkdir -p "$corpus"
    profile="$build/$name.profraw"
    rm -f "$profile"
    # shellcheck disable=SC2046
    (cd "$build" && LLVM_PROFILE_FILE="$profile" "$build/fuzz/${name}_fuzz" -runs=0 \
        "$corpus" $(inputs "$name") >"$build/$name.log" 2>&1)
    llvm-profdata merge -sparse "$profile" -o "$build/$name.profdata"
    files=$(find $(sources "$name") -name '*.cpp' | sort)
    # shellcheck disable=SC2086
    totals=$(llvm-cov report "$build/fuzz/${name}_fuzz" -instr-profile="$build/$name.profdata" \
        $files | tail -1)
    count=$(sed -n 's/^INFO: *\([0-9]*\) files found in .*/\1/p' "$build/$name.log" |
        awk '{n += $1} END {print n}')
    # TOTAL regions missed cover functions missed cover lines missed cover branches missed cover
    printf '%-10s %8s %14s %16s\n' "$name" "$count" \
        "$(echo "$totals" | awk '{print $10}')" "$(echo "$totals" | awk '{print $13}')"
done
echo "Per file: llvm-cov report $build/fuzz/HARNESS_fuzz -instr-profile=$build/HARNESS.profdata"
