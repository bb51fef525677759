#!/usr/bin/env bash
# Installs the project with `cmake --install` into a scratch prefix and runs
# the installed programs there (see installed_tree.sh).
# Usage: install_test.sh CMAKE BUILD SOURCE VERSION PIXCRUNCH PAGEWRAP PIXVIEW SCRATCH
set -euo pipefail
[ $# -eq 8 ] || { echo "usage: $0 CMAKE BUILD SOURCE VERSION PIXCRUNCH PAGEWRAP PIXVIEW SCRATCH" >&2; exit 2; }
cmake="$1" build="$2" source="$3" version="$4" pixcrunch="$5" pagewrap="$6" pixview="$7" scratch="$8"
. "$(dirname "${BASH_SOURCE[0]}")/installed_tree.sh"

rm -rf "$scratch"
mkdir -p "$scratch"
prefix="$scratch/prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
    { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
check_installed_tree "$prefix" "$source" "$version" "$pixcrunch" "$pagewrap" "$pixview" "$scratch/work"
echo "installed into $prefix: the programs run, the pages are found"
