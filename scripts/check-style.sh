#!/usr/bin/env bash
# The style checks CI runs (each is also a CTest test, label "style"):
#   scripts/check-style.sh format          every tracked C++ file as .clang-format says
#   scripts/check-style.sh tidy BUILD_DIR  clang-tidy (.clang-tidy) on the core library
#   scripts/check-style.sh shell           shellcheck on every shell script (exit 77,
#                                          skipped, where shellcheck is not installed)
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

# Every shell script: the *.sh files and the files whose first line starts a shell.
shell_files() {
    local f first
    {
        if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
            git ls-files
        else
            find . -path ./build\* -prune -o -type f -print | sed 's|^\./||'
        fi
    } | while IFS= read -r f; do
        [ -f "$f" ] || continue
        case "$f" in
        *.sh) echo "$f" ;;
        *.cpp | *.h | *.py | *.png | *.gif | *.txt | *.md | *.cmake) ;;
        *)
            first=
            IFS= read -r first <"$f" 2>/dev/null || true
            [[ $first =~ ^\#!.*[/\ ](ba|da)?sh($|\ ) ]] && echo "$f"
            ;;
        esac
    done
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
shell)
    if ! command -v shellcheck >/dev/null; then
        echo "SKIPPED: shellcheck is not installed (Debian's package shellcheck)"
        exit 77
    fi
    mapfile -t files < <(shell_files)
    [ ${#files[@]} -gt 0 ] || { echo "no shell scripts found in $top" >&2; exit 1; }
    # Sourced files are followed, found beside the script that sources them.
    shellcheck --external-sources --source-path=SCRIPTDIR "${files[@]}"
    echo "shellcheck: ${#files[@]} scripts clean"
    ;;
*)
    echo "usage: $0 format | tidy [BUILD_DIR] | shell" >&2
    exit 2
    ;;
esac
