#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite under the offscreen
# platform.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUENLARK_BUILD_DIR:-$top/build}
"$top/scripts/deps.sh" test
"$top/scripts/build.sh"
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j2
