#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing.
set -euo pipefail
packages=(build-essential cmake ninja-build ccache lld pkg-config bison
          libsdl2-dev zlib1g-dev liblzo2-dev libpng-dev
          libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
          clang libclang-rt-14-dev xvfb xauth xdotool liblua5.4-dev libinih-dev
          libosmesa6-dev libmpg123-dev mpg123 lame libopenal-dev libmeshoptimizer-dev
          libfreetype-dev fonts-dejavu-core libavformat-dev libavcodec-dev
          libswscale-dev libswresample-dev ffmpeg libsdl2-ttf-dev x11-apps imagemagick
          espeak-ng libdeflate-dev
          libboost-graph-dev libbullet-dev libembree-dev)
# One query for all of them: one per package took seconds on every run.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
            awk '/ install ok installed$/ {print $1}' || true)
missing=()
for p in "${packages[@]}"; do
    grep -qxF "$p" <<<"$installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq || true
    $sudo apt-get install -y -qq "${missing[@]}"
fi
