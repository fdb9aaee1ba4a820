# Sourced by scripts/test.sh: installs what building and checking the Debian package needs
# (cpack's dependency lookup, lintian, the desktop entry and metainfo validators).
if ! install_missing_packages dpkg-dev file lintian desktop-file-utils appstream; then
    if [ "$(id -u)" -eq 0 ]; then
        echo "$(basename "${BASH_SOURCE[0]}"): cannot install ${missing_packages[*]}" >&2
        exit 1
    fi
    echo "The package test needs: ${missing_packages[*]} (run as root to install them); it will skip without them" >&2
fi
