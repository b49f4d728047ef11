#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Idempotent: only
# missing packages are installed, and only from Debian's own archive.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config patch juce-modules-source
          libgtest-dev libgmock-dev libbenchmark-dev
          libcurl4-gnutls-dev libfreetype-dev libfontconfig1-dev libasound2-dev
          libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxdamage-dev libxtst-dev
          libpng-dev libjpeg-dev zlib1g-dev
          xvfb xauth ccache fonts-jetbrains-mono
          fonts-dejavu-core fonts-wqy-microhei fonts-symbola)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
    echo "setup: installing ${missing[*]}"
    sudo_cmd=()
    [[ $(id -u) -ne 0 ]] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
