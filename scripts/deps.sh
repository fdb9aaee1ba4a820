#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when missing.
# Usage: scripts/deps.sh [build|test]
set -euo pipefail
packages=(cmake g++ pkg-config ninja-build qt6-base-dev libsodium-dev fonts-liberation fonts-comic-neue)
if [ "${1:-build}" = test ]; then
    # clang-format and clang-tidy for the style checks (CTest tests "format" and "tidy").
    packages+=(poppler-utils clang-format clang-tidy)
fi
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages: ${missing[*]} (run as root, or install them with apt-get)" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
