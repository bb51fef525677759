#!/usr/bin/env bash
# Installs the Debian packages that building, testing and benchmarking need,
# where missing, and any further packages named as arguments.
set -euo pipefail

# dpkg-dev gives the Debian package its dependencies (dpkg-shlibdeps); man-db
# and groff-base format the manual pages in their tests; chromium opens the
# pages pixview writes in the browser test; python3 reads the pictures back in
# the example and browser tests.
packages=(cmake g++ make libpng-dev libgtest-dev libbenchmark-dev libz80ex-dev pasmo z80asm chromium
          python3
          dpkg-dev man-db groff-base "$@")

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'ok installed'; then
        missing+=("$package")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
