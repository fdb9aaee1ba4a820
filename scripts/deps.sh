#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when missing.
# Usage: scripts/deps.sh [build|test]
# Without what building needs the script fails; without a tool that only some tests
# need it says so and goes on, and those tests skip (or are not registered) and say why.
set -euo pipefail
# shellcheck source=packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"
need_packages "the program cannot be built" \
    cmake g++ pkg-config ninja-build qt6-base-dev libsodium-dev fonts-liberation fonts-comic-neue \
    || exit 1
[ "${1:-build}" = test ] || exit 0
# clang-format and clang-tidy for the style checks (CTest tests "format" and "tidy").
need_packages "the style tests format and tidy are not registered" clang-format clang-tidy || true
need_packages "the shell script check (CTest test shellcheck) skips" shellcheck || true
# pdftotext reads back what the print tests printed.
need_packages "the print tests cannot read their PDF back and fail" poppler-utils || true
# clang and its libFuzzer for the fuzz stage (CTest test fuzz_libfuzzer).
need_packages "the libFuzzer stage (CTest test fuzz_libfuzzer) skips; the randomised fuzz drivers still run" \
    clang libclang-rt-14-dev || true
