# Sourced by scripts/test.sh: installs what building and checking the Debian package needs
# (cpack's dependency lookup, lintian, the desktop entry and metainfo validators).
package_packages=(dpkg-dev file lintian desktop-file-utils appstream)
package_missing=()
for package_p in "${package_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package_p" 2>/dev/null | grep -q "install ok installed" || package_missing+=("$package_p")
done
if [ ${#package_missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${package_missing[@]}"
    else
        echo "The package test needs: ${package_missing[*]} (run as root to install them); it will skip without them" >&2
    fi
fi
unset package_packages package_missing package_p
