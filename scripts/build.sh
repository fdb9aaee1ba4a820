#!/usr/bin/env bash
# Configures and builds into ./build (or $QUENLARK_BUILD_DIR). QUENLARK_BUILD_TARGETS
# (blank-separated) builds only those targets; without it everything is built.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${QUENLARK_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
targets=()
for t in ${QUENLARK_BUILD_TARGETS:-}; do
    targets+=(--target "$t")
done
cmake --build "$build" --parallel "${targets[@]}"
