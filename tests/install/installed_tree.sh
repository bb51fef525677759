# Checks of an installed tree, shared by install_test.sh and package_test.sh
# (sourced, not run). check_installed_tree PREFIX SOURCE VERSION
# BUILD_PIXCRUNCH BUILD_PAGEWRAP BUILD_PIXVIEW WORK: PREFIX holds exactly the
# programs, the manual pages and the documentation; the installed programs
# give VERSION and run from there, away from the build folder, writing what
# the build's own programs write; `man` finds the three pages under PREFIX.

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The files an installation holds, relative to its prefix, sorted.
expected_files() {
    local source="$1" routine
    {
        echo bin/pagewrap
        echo bin/pixcrunch
        echo bin/pixview
        echo share/doc/pixcrunch/README.md
        echo share/doc/pixcrunch/examples/view/title.png
        for routine in "$source"/examples/z80/*.asm; do
            echo "share/doc/pixcrunch/$(basename "$routine")"
        done
        echo share/man/man1/pagewrap.1
        echo share/man/man1/pixcrunch.1
        echo share/man/man1/pixview.1
    } | LC_ALL=C sort
}

# Runs PROGRAM ARGS... in the folder DIR, keeping its console text in
# DIR/NAME.stdout and its exit code in DIR/NAME.exit.
run_in() {
    local dir="$1" name="$2"
    shift 2
    local code=0
    (cd "$dir" && "$@") >"$dir/$name.stdout" 2>"$dir/$name.stderr" || code=$?
    echo "$code" >"$dir/$name.exit"
}

# The example script and the inputs it reads, in DIR: a PNG picture, a BMP
# picture and a data file of the example project.
make_inputs() {
    local source="$1" dir="$2"
    mkdir -p "$dir"
    cp "$source/examples/gfx/player.png" "$source/examples/gfx/coin.bmp" \
        "$source/examples/data/scores.txt" "$dir/"
    cat >"$dir/script.txt" <<'SCRIPT'
org 32768
player compressnone maskedsprite "player.png"   # 16x16 on a transparent background
coin compressbyte unmaskedsprite "coin.bmp"
headers off
scores compressnone raw "scores.txt"
SCRIPT
}

# Converts the script, wraps the binary file for bank 3 and draws its blocks
# into DIR/view with the programs PIXCRUNCH, PAGEWRAP and PIXVIEW, in DIR.
convert_wrap_and_view() {
    local pixcrunch="$1" pagewrap="$2" pixview="$3" dir="$4"
    run_in "$dir" pixcrunch "$pixcrunch" script.txt out.bin out.inc
    run_in "$dir" pagewrap "$pagewrap" out.bin 3 out.bank
    run_in "$dir" pixview "$pixview" out.bin out.inc view
}

check_installed_tree() {
    local prefix="$1" source="$2" version="$3" build_pixcrunch="$4" build_pagewrap="$5"
    local build_pixview="$6" work="$7"

    # Exactly the programs, the pages and the documentation: no test,
    # benchmark, fuzzer or library.
    local listed
    listed="$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)"
    if [ "$listed" != "$(expected_files "$source")" ]; then
        diff <(expected_files "$source") <(echo "$listed") >&2 || true
        fail "$prefix does not hold exactly the files of an installation (< expected, > found)"
    fi
    local program
    for program in pixcrunch pagewrap pixview; do
        [ -x "$prefix/bin/$program" ] || fail "$prefix/bin/$program is not executable"
        [ "$("$prefix/bin/$program" --version)" = "$program $version" ] ||
            fail "$prefix/bin/$program --version does not print '$program $version'"
        # An installed program must not look for libraries in the build folder.
        local dynamic
        dynamic="$(readelf -d "$prefix/bin/$program")"
        if grep -E 'R(UN)?PATH' <<<"$dynamic" | grep -F "$(dirname "$build_pixcrunch")" >/dev/null; then
            fail "$prefix/bin/$program searches the build folder for libraries"
        fi
    done
    cmp -s "$source/README.md" "$prefix/share/doc/pixcrunch/README.md" ||
        fail "the installed README differs from README.md"

    # The installed programs, then the build's, on the same inputs.
    rm -rf "$work"
    make_inputs "$source" "$work/installed"
    make_inputs "$source" "$work/built"
    convert_wrap_and_view "$prefix/bin/pixcrunch" "$prefix/bin/pagewrap" "$prefix/bin/pixview" \
        "$work/installed"
    convert_wrap_and_view "$build_pixcrunch" "$build_pagewrap" "$build_pixview" "$work/built"

    local dir="$work/installed"
    [ "$(cat "$dir/pixcrunch.exit")" = 0 ] ||
        fail "installed pixcrunch exited with $(cat "$dir/pixcrunch.exit"): $(cat "$dir/pixcrunch.stdout")"
    [ "$(tail -n 1 "$dir/pixcrunch.stdout")" = Done ] || fail "installed pixcrunch did not print Done"
    [ "$(cat "$dir/pagewrap.exit")" = 0 ] ||
        fail "installed pagewrap exited with $(cat "$dir/pagewrap.exit"): $(cat "$dir/pagewrap.stdout")"
    [ "$(tail -n 1 "$dir/pagewrap.stdout")" = 'Done!' ] || fail "installed pagewrap did not print Done!"

    # What the blocks must be: the 16x16 player behind its header (type 0,
    # 64 bytes), loaded at 32768, and the 55-byte score table at the end.
    grep -qx 'player_address equ 32771' "$dir/out.inc" || fail "out.inc lacks player_address equ 32771"
    grep -qx 'player_size equ 64' "$dir/out.inc" || fail "out.inc lacks player_size equ 64"
    grep -qx 'coin_id equ 1' "$dir/out.inc" || fail "out.inc lacks coin_id equ 1"
    [ "$(head -c 3 "$dir/out.bin" | od -An -tx1 | tr -d ' ')" = 004000 ] ||
        fail "out.bin does not start with the header 00 40 00"
    cmp -s <(tail -c 55 "$dir/out.bin") "$source/examples/data/scores.txt" ||
        fail "out.bin does not end with the score table"
    # The bank file: the 31-byte routine, then the binary file unchanged.
    [ "$(stat -c %s "$dir/out.bank")" -eq $((31 + $(stat -c %s "$dir/out.bin"))) ] ||
        fail "out.bank is not 31 bytes longer than out.bin"
    cmp -s <(tail -c +32 "$dir/out.bank") "$dir/out.bin" || fail "out.bank does not end with out.bin"

    # The view: a picture of each sprite and the page; the raw score table
    # is listed on the page, not drawn.
    [ "$(cat "$dir/pixview.exit")" = 0 ] ||
        fail "installed pixview exited with $(cat "$dir/pixview.exit"): $(cat "$dir/pixview.stderr")"
    [ ! -s "$dir/pixview.stderr" ] ||
        fail "installed pixview wrote to standard error: $(cat "$dir/pixview.stderr")"
    [ "$(cat "$dir/pixview.stdout")" = "Drew maskedsprite 'player' to view/player.png
Drew unmaskedsprite 'coin' to view/coin.png
Wrote view/index.html" ] || fail "installed pixview printed: $(cat "$dir/pixview.stdout")"
    [ "$(cd "$dir/view" && ls -A | LC_ALL=C sort | tr '\n' ' ')" = "coin.png index.html player.png " ] ||
        fail "installed pixview wrote these files: $(ls -A "$dir/view")"
    grep -qF '<h2>scores</h2>' "$dir/view/index.html" || fail "index.html does not list the raw block 'scores'"

    local file
    for file in pixcrunch.stdout pixcrunch.exit out.bin out.inc pagewrap.stdout pagewrap.exit out.bank \
        pixview.stdout pixview.exit view/player.png view/coin.png view/index.html; do
        cmp -s "$work/installed/$file" "$work/built/$file" ||
            fail "$file of the installed programs differs from the build's"
    done

    # `man pixcrunch` finds the installed pages.
    local page
    for page in pixcrunch pagewrap pixview; do
        [ "$(MANPATH="$prefix/share/man" man -w "$page")" = "$prefix/share/man/man1/$page.1" ] ||
            fail "man does not find $page(1) under $prefix/share/man"
    done
}
