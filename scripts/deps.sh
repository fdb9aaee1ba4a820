#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when missing.
# Usage: scripts/deps.sh [build|test]
set -euo pipefail
packages=(cmake g++ pkg-config ninja-build qt6-base-dev libsodium-dev fonts-liberation fonts-comic-neue)
if [ "${1:-build}" = test ]; then
    # clang-format and clang-tidy for the style checks (CTest tests "format" and "tidy").
    packages+=(poppler-utils clang-format clang-tidy)
fi
# shellcheck source=packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"
if ! install_missing_packages "${packages[@]}"; then
    echo "Missing packages: ${missing_packages[*]} (run as root, or install them with apt-get)" >&2
    exit 1
fi
