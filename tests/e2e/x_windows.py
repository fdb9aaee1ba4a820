"""What the X server and a real window manager show: the stacking order and the active
window as the window manager keeps them, and a screenshot of the whole screen kept as a
PNG file."""

import os
import re
import shutil
import struct
import subprocess
import zlib

from quenlark_e2e import Skip
from atspi_tree import until


def start_window_manager(desktop):
    """Starts openbox on the desktop's X server, as a user's session has a window
    manager, and waits until it manages the screen."""
    if not shutil.which("openbox"):
        raise Skip("no window manager to stack the windows: openbox is not installed")
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=desktop._env(), stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, start_new_session=True)
    desktop.processes.append(wm)
    until(lambda: "window id" in _xprop("-root", "_NET_SUPPORTING_WM_CHECK"), "the window manager")


def _xprop(*args):
    return subprocess.run(["xprop", *args], capture_output=True, text=True).stdout


def _ids(text):
    return [int(x, 16) for x in re.findall(r"0x[0-9a-fA-F]+", text.split("#", 1)[-1])] if "#" in text else []


def title(window_id):
    out = _xprop("-id", hex(window_id), "_NET_WM_NAME")
    match = re.search(r'= "(.*)"', out)
    return match.group(1) if match else ""


def stacking_titles():
    """The titles of the managed windows, bottom first, as the window manager stacks them."""
    return [title(w) for w in _ids(_xprop("-root", "_NET_CLIENT_LIST_STACKING"))]


def active_title():
    ids = _ids(_xprop("-root", "_NET_ACTIVE_WINDOW"))
    return title(ids[0]) if ids and ids[0] else ""


def states(window_title):
    """The _NET_WM_STATE atoms of the managed window of that title."""
    for w in _ids(_xprop("-root", "_NET_CLIENT_LIST_STACKING")):
        if title(w) == window_title:
            return _xprop("-id", hex(w), "_NET_WM_STATE")
    return ""


def screenshot(name):
    """Saves the whole screen as NAME.png in $QUENLARK_SCREENSHOT_DIR (when set); returns
    the path or None."""
    folder = os.environ.get("QUENLARK_SCREENSHOT_DIR")
    if not folder or not shutil.which("xwd"):
        return None
    os.makedirs(folder, exist_ok=True)
    raw = subprocess.run(["xwd", "-root", "-silent"], capture_output=True, check=True).stdout
    path = os.path.join(folder, name + ".png")
    with open(path, "wb") as f:
        f.write(_png_from_xwd(raw))
    return path


def _png_from_xwd(raw):
    # The XWD header: 25 big-endian 32-bit fields, the window name, the colour map, the
    # pixels (a true-colour screen, red in the high byte, as Xvfb keeps it).
    fields = struct.unpack(">25I", raw[:100])
    header_size, width, height = fields[0], fields[4], fields[5]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, ncolors = fields[14], fields[19]
    step = bits_per_pixel // 8
    if step not in (3, 4) or red_mask != 0xFF0000:
        raise AssertionError("a screen of %d bits per pixel, red mask %#x" % (bits_per_pixel, red_mask))
    # Where each of red, green and blue stands within a pixel's bytes.
    places = (2, 1, 0) if byte_order == 0 else (step - 3, step - 2, step - 1)
    data = raw[header_size + 12 * ncolors:]
    rows = bytearray()
    for y in range(height):
        line = data[y * bytes_per_line:y * bytes_per_line + step * width]
        out = bytearray(3 * width)
        for colour, place in enumerate(places):
            out[colour::3] = line[place::step]
        rows += b"\0" + out

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))
