# shellcheck shell=bash
# Sourced by the set-up scripts. install_missing_packages PACKAGE...: answers 0 when
# every package is installed, installing the missing ones first when run as root; 1
# when some are missing and cannot be installed (not root, or apt-get failed).
# 'missing_packages' holds the packages that were missing.
install_missing_packages() {
    missing_packages=()
    local p
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing_packages+=("$p")
    done
    [ ${#missing_packages[@]} -eq 0 ] && return 0
    [ "$(id -u)" -eq 0 ] || return 1
    (
        export DEBIAN_FRONTEND=noninteractive
        apt-get update -qq && apt-get install -y -qq --no-install-recommends "${missing_packages[@]}"
    )
}
