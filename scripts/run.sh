#!/usr/bin/env bash
# Installs what is missing, builds the program alone (not the tests, benchmark or fuzz
# targets) and starts it in the default data folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" build
# The program target also puts the launcher beside the program.
QUENLARK_BUILD_TARGETS=quenlark "$top/scripts/build.sh"
exec "${QUENLARK_BUILD_DIR:-$top/build}/src/quenlark-launch"
