#!/usr/bin/env bash
# Builds the example project with examples/Makefile, on a copy of the examples
# folder, and checks that make rebuilds exactly what a change calls for:
#   - a second make does nothing;
#   - touching a picture of bank3.txt remakes bank3.bin, bank3.inc, their
#     dependency file and bank3.bank, and nothing else;
#   - touching an animation frame of assets.txt remakes assets.bin,
#     assets.inc, their dependency file and cave.tap, and nothing else;
#   - deleting the last frame of that animation is no error: the assets are
#     converted again, with one frame less.
# Usage: tests/example_makefile.sh PIXCRUNCH PAGEWRAP EXAMPLES SCRATCH
set -euo pipefail
[ $# -eq 4 ] || { echo "usage: $0 PIXCRUNCH PAGEWRAP EXAMPLES SCRATCH" >&2; exit 2; }
pixcrunch="$(realpath "$1")"
pagewrap="$(realpath "$2")"
examples="$(realpath "$3")"
rm -rf "$4"
mkdir -p "$4"
scratch="$(realpath "$4")"
cp -r "$examples" "$scratch/src"
out="$scratch/out"
files=(assets.bin assets.inc assets.d bank3.bin bank3.inc bank3.d bank3.bank cave.tap)

run_make() {
    make -C "$scratch/src" BUILD="$out" PIXCRUNCH="$pixcrunch" PAGEWRAP="$pagewrap" "$@" \
        >"$scratch/make.log" 2>&1 || { cat "$scratch/make.log"; echo "make failed"; exit 1; }
}
# The modification time of every output, one "NAME TIME" line each.
times() {
    for file in "${files[@]}"; do
        echo "$file $(stat -c %.9Y "$out/$file")"
    done
}
# The outputs whose time differs between two lists of times, on one line.
changed() {
    { diff <(echo "$1") <(echo "$2") || true; } | sed -n 's/^> \([^ ]*\) .*/\1/p' | sort | tr '\n' ' '
}
failed=0
expect_changed() {
    local what="$1" want="$2" got
    got="$(changed "$before" "$(times)")"
    if [ "$got" != "$want" ]; then
        echo "$what: remade '$got', expected '$want'"
        cat "$scratch/make.log"
        failed=1
    fi
}

run_make
for file in "${files[@]}"; do
    [ -s "$out/$file" ] || { echo "the first make did not write $file"; exit 1; }
done

before="$(times)"
sleep 1 # a new time stamp even on file systems that count whole seconds
run_make
expect_changed "a second make" ""
grep -q "Nothing to be done" "$scratch/make.log" || { echo "a second make ran:"; cat "$scratch/make.log"; failed=1; }

touch "$scratch/src/gfx/level2.bmp"
run_make
expect_changed "touching gfx/level2.bmp" "bank3.bank bank3.bin bank3.d bank3.inc "

before="$(times)"
sleep 1
touch "$scratch/src/gfx/walk002.bmp"
run_make
expect_changed "touching gfx/walk002.bmp" "assets.bin assets.d assets.inc cave.tap "

before="$(times)"
sleep 1
rm "$scratch/src/gfx/walk003.bmp"
run_make
expect_changed "deleting gfx/walk003.bmp" "assets.bin assets.d assets.inc cave.tap "
grep -q "^walk_frames equ 2$" "$out/assets.inc" || { echo "walk is not two frames now"; failed=1; }
if grep -q walk003 "$out/assets.d"; then
    echo "assets.d still names walk003.bmp"
    failed=1
fi

[ "$failed" -eq 0 ] && echo PASS
exit "$failed"
