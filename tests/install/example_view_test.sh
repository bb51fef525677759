#!/usr/bin/env bash
# The README's run command draws the example project with pixview: converts
# it as scripts/example.sh does (examples/convert.sh with PIXVIEW) and checks
# that view/ holds index.html and one PNG file for every block but the raw
# ones, and that the picture the README shows, examples/view/title.png, has
# exactly the pixels of the title.png drawn now (compared decoded, so that
# another zlib or libpng writing other bytes does not matter).
# Usage: example_view_test.sh PIXCRUNCH PAGEWRAP PIXVIEW SOURCE SCRATCH
set -euo pipefail
[ $# -eq 5 ] || { echo "usage: $0 PIXCRUNCH PAGEWRAP PIXVIEW SOURCE SCRATCH" >&2; exit 2; }
pixcrunch="$1" pagewrap="$2" pixview="$3" source="$4" scratch="$5"
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

rm -rf "$scratch"
mkdir -p "$scratch"
"$source/examples/convert.sh" "$pixcrunch" "$pagewrap" "$scratch" "$pixview" >"$scratch/convert.log" 2>&1 ||
    { cat "$scratch/convert.log" >&2; fail "examples/convert.sh with pixview failed"; }
view="$scratch/view"

# The pictures a view of assets.inc must hold: TAG.png for every block
# whose data type is not raw (the example's tags are already safe names).
expected="$(awk '/^; Data type: / { type = substr($0, 14) }
                 / equ / && $1 ~ /_address$/ && type != "raw" { sub(/_address$/, "", $1); print $1 ".png" }' \
    "$scratch/assets.inc" | LC_ALL=C sort)"
[ "$(wc -l <<<"$expected")" -ge 10 ] || fail "found only these drawable blocks in assets.inc: $expected"
listed="$(cd "$view" && ls -A | grep -vxF index.html | LC_ALL=C sort)"
if [ "$listed" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$listed") >&2 || true
    fail "$view does not hold one PNG file for each drawable block (< expected, > found)"
fi
[ -f "$view/index.html" ] || fail "$view has no index.html"
for picture in $expected; do
    grep -qF "<img src=\"$picture\"" "$view/index.html" || fail "index.html does not show $picture"
done

# The committed picture is still what the command draws, and the README
# shows it.
committed="$source/examples/view/title.png"
/usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/png_pixels.py" "$committed" "$view/title.png" ||
    fail "$committed is not what the example command draws now: copy $view/title.png over it"
grep -qF '](examples/view/title.png)' "$source/README.md" ||
    fail "README.md has no image link to examples/view/title.png"
echo "the example's view holds $(wc -l <<<"$expected") pictures; examples/view/title.png is up to date"
