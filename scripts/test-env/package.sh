# shellcheck shell=bash
# Sourced by scripts/test.sh: installs what building and checking the Debian package needs
# (cpack's dependency lookup, lintian, the desktop entry and metainfo validators).
need_packages "the package test (package_deb) skips" dpkg-dev file lintian desktop-file-utils appstream || true
