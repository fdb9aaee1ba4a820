#!/usr/bin/env bash
# The style checks CI runs (both are also CTest tests, label "style"):
#   scripts/check-style.sh format          every tracked C++ file as .clang-format says
#   scripts/check-style.sh tidy BUILD_DIR  clang-tidy (.clang-tidy) on the core library
# Fix the format with: git ls-files '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

cpp_files() {
    if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files '*.cpp' '*.h'
    else
        find src tests bench -name '*.cpp' -o -name '*.h'
    fi
}

case "${1:-format}" in
format)
    cpp_files | xargs clang-format --dry-run --Werror
    ;;
tidy)
    build=${2:-$top/build}
    # The core library's own sources, as compiled (compile_commands.json).
    mapfile -t files < <(python3 - "$build/compile_commands.json" <<'PY'
import json, sys
for entry in json.load(open(sys.argv[1])):
    if "/quenlark_core.dir/" in entry["command"] and "_autogen" not in entry["file"]:
        print(entry["file"])
PY
)
    [ ${#files[@]} -gt 0 ] || { echo "no core sources in $build/compile_commands.json" >&2; exit 1; }
    printf '%s\n' "${files[@]}" | xargs -P "$(nproc)" -n 4 clang-tidy -p "$build" --quiet --warnings-as-errors='*'
    ;;
*)
    echo "usage: $0 format | tidy [BUILD_DIR]" >&2
    exit 2
    ;;
esac
