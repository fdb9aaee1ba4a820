# shellcheck shell=bash
# Sourced by every script that needs Debian packages; the one place that installs them.
#
# need_packages CONSEQUENCE PACKAGE...
#   Answers 0 when every PACKAGE is installed, installing the missing ones with apt-get
#   first when run as root. Otherwise prints one line on standard error, naming the
#   calling script, the packages, why they cannot be had and CONSEQUENCE (what happens
#   without them, e.g. "the package test skips"), and answers 1. The caller decides the
#   outcome: the build stops only for what building needs; a test that needs the
#   packages skips and says why.
need_packages() {
    local consequence=$1
    shift
    local caller=${BASH_SOURCE[1]:-$0}
    caller=${caller##*/}
    local missing=() p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local why
    if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
        why="no apt-get here; install them by hand"
    elif [ "$(id -u)" -ne 0 ]; then
        why="not root; run as root or install them with apt-get"
    else
        local log
        log=$(mktemp "${TMPDIR:-/tmp}/quenlark-apt.XXXXXX")
        # The packages' own service starts, where a package has one, are not wanted here:
        # the apt-get output is kept out of the run's log unless something fails.
        if (
            export DEBIAN_FRONTEND=noninteractive
            apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing[@]}"
        ) >"$log" 2>&1; then
            rm -f "$log"
            return 0
        fi
        why="apt-get failed: $(grep -v '^[[:space:]]*$' "$log" | tail -n 1)"
        rm -f "$log"
    fi
    echo "$caller: cannot install ${missing[*]} ($why); $consequence" >&2
    return 1
}
