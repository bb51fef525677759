#!/usr/bin/env bash
# Makes the Debian package with cpack, checks its control fields, and
# unpacks it with dpkg-deb to run the programs it holds (see
# installed_tree.sh). Every shared library the programs load must come from
# a package that the Depends field names.
# Usage: package_test.sh CPACK BUILD SOURCE VERSION PIXCRUNCH PAGEWRAP PIXVIEW SCRATCH
set -euo pipefail
[ $# -eq 8 ] || { echo "usage: $0 CPACK BUILD SOURCE VERSION PIXCRUNCH PAGEWRAP PIXVIEW SCRATCH" >&2; exit 2; }
cpack="$1" build="$2" source="$3" version="$4" pixcrunch="$5" pagewrap="$6" pixview="$7" scratch="$8"
. "$(dirname "${BASH_SOURCE[0]}")/installed_tree.sh"

rm -rf "$scratch"
mkdir -p "$scratch"
# cpack stages the files and writes the package under -B, in the scratch folder.
(cd "$scratch" && "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package") \
    >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log" >&2; fail "cpack -G DEB failed"; }
packages=("$scratch"/package/pixcrunch_"$version"_*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] ||
    fail "cpack did not make one package pixcrunch_${version}_ARCH.deb: $(ls "$scratch/package")"
deb="${packages[0]}"

field() {
    dpkg-deb -f "$deb" "$1"
}
[ "$(field Package)" = pixcrunch ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "Architecture is '$(field Architecture)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
    fail "Maintainer '$(field Maintainer)' is not a name and an address"
description="$(field Description)"
[ "$(sed -n 1p <<<"$description")" = "convert pictures and data into ZX Spectrum assets" ] ||
    fail "the description's summary is '$(sed -n 1p <<<"$description")'"
[ "$(wc -l <<<"$description")" -ge 2 ] || fail "the description has no long text"
[ -n "$(field Section)" ] || fail "the package has no Section"
depends="$(field Depends)"
[ -n "$depends" ] || fail "the package declares no dependencies"
info="$(dpkg-deb -I "$deb")"
grep -qxF " Depends: $depends" <<<"$info" || fail "dpkg-deb -I does not show the Depends line"
echo "Depends: $depends"

# The package's files, and the programs run from them.
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
[ "$(cd "$root" && ls -A)" = usr ] || fail "the package holds files outside /usr: $(cd "$root" && ls -A)"
check_installed_tree "$root/usr" "$source" "$version" "$pixcrunch" "$pagewrap" "$pixview" "$scratch/work"

# Each library a program needs, found as the system's loader finds it, and
# the package that ships it: that package must be a dependency.
multiarch="$(gcc -print-multiarch)"
declared=" $(echo "$depends" | sed -E 's/\([^)]*\)//g; s/[,|]/ /g') "
for program in pixcrunch pagewrap pixview; do
    for library in $(objdump -p "$root/usr/bin/$program" | awk '$1 == "NEEDED" { print $2 }'); do
        owner="$(dpkg -S "*/$multiarch/$library" 2>/dev/null | sed -n '1s/:.*//p')" || true
        [ -n "$owner" ] || fail "no installed package ships $library, which $program needs"
        [[ "$declared" == *" $owner "* ]] ||
            fail "$program needs $library from $owner, which Depends does not name: $depends"
    done
done
echo "package $(basename "$deb"): fields, dependencies and programs checked"
