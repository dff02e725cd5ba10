#!/usr/bin/env bash
# Installs what the build needs on Debian 12 (only what is missing), then configures and builds
# the given preset (default: dev).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
    cmake g++ make pkg-config dpkg-dev file
    libgtest-dev libbenchmark-dev nlohmann-json3-dev libsndfile1-dev libmpg123-dev libfftw3-dev
    multimon-ng sox libcurl4-openssl-dev ca-certificates
    qt6-base-dev qt6-multimedia-dev libqcustomplot-dev libimagequant-dev pulseaudio
    xvfb xauth x11-utils imagemagick fonts-liberation desktop-file-utils appstream man-db
    clang-format clang-tidy
)
if [ "${CORVESSA_WITH_CLANG:-0}" = 1 ]; then
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
fi

preset=${1:-dev}
cmake --preset "$preset"
cmake --build --preset "$preset" -j"$(nproc)"
