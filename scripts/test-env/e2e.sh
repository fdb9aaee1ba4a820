# shellcheck shell=bash
# Sourced by scripts/test.sh: installs what the end-to-end tests need to start their own
# X server, window manager (openbox) and accessibility bus, to drive the program through it
# and to photograph the screen (xwd) (when missing).
need_packages "the end-to-end tests skip (no Xvfb, no openbox) or fail (the others)" \
    python3-gi gir1.2-atspi-2.0 at-spi2-core xvfb xdotool x11-utils x11-apps openbox dbus || true
# The sync scenarios (CTest label sync) run two Syncthing daemons; where it cannot be
# installed they skip and say so, and the other end-to-end tests still run.
need_packages "the sync scenarios skip" syncthing || true
