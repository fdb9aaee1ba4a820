# Sourced by scripts/test.sh: installs what the end-to-end tests need to start their own
# X server and accessibility bus and to drive the program through it (when missing).
e2e_packages=(python3-gi gir1.2-atspi-2.0 at-spi2-core xvfb xdotool x11-utils dbus)
e2e_missing=()
for e2e_p in "${e2e_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$e2e_p" 2>/dev/null | grep -q "install ok installed" || e2e_missing+=("$e2e_p")
done
if [ ${#e2e_missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        DEBIAN_FRONTEND=noninteractive apt-get update -qq
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${e2e_missing[@]}"
    else
        echo "End-to-end tests need: ${e2e_missing[*]} (run as root to install them); they will skip without them" >&2
    fi
fi
unset e2e_packages e2e_missing e2e_p
