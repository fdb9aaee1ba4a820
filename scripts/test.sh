#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite under the offscreen
# platform. Each file in scripts/test-env/ may prepare something more for the run
# (packages, a private service, environment variables) and register its clean-up with
# at_exit.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUENLARK_BUILD_DIR:-$top/build}
cleanups=()
at_exit() { cleanups+=("$1"); }
run_cleanups() { for c in "${cleanups[@]}"; do eval "$c" || true; done; }
trap run_cleanups EXIT
# shellcheck source=packages.sh
source "$top/scripts/packages.sh"

"$top/scripts/deps.sh" test
# Warnings are errors here and in CI.
"$top/scripts/build.sh" -DQUENLARK_WERROR=ON
for prepare in "$top"/scripts/test-env/*.sh; do
    [ -e "$prepare" ] || continue
    # shellcheck source=/dev/null
    source "$prepare"
done
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --timeout 600 -j2
