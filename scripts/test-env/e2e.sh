# Sourced by scripts/test.sh: installs what the end-to-end tests need to start their own
# X server, window manager (openbox) and accessibility bus, to drive the program through it
# and to photograph the screen (xwd) (when missing).
if ! install_missing_packages python3-gi gir1.2-atspi-2.0 at-spi2-core xvfb xdotool x11-utils x11-apps openbox dbus; then
    if [ "$(id -u)" -eq 0 ]; then
        echo "$(basename "${BASH_SOURCE[0]}"): cannot install ${missing_packages[*]}" >&2
        exit 1
    fi
    echo "End-to-end tests need: ${missing_packages[*]} (run as root to install them); they will skip without them" >&2
fi
# The sync scenarios (CTest label sync) run two Syncthing daemons; where it cannot be
# installed they skip and say so, and the other end-to-end tests still run.
if ! install_missing_packages syncthing; then
    echo "$(basename "${BASH_SOURCE[0]}"): syncthing could not be installed; the sync scenarios will skip" >&2
fi
