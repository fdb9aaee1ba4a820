#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program in the default data folder.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/deps.sh" build
"$top/scripts/build.sh"
exec "${QUENLARK_BUILD_DIR:-$top/build}/src/quenlark-launch"
