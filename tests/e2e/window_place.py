"""Under a real window manager (openbox) the main window never moves by itself: after the
data location and copy windows, each opened centred over it, it comes back exactly where
the user put it. (Without a place given, a window shown again goes where the window
manager puts new windows.)"""

import shutil
import subprocess

from atspi_tree import until, xdotool
from quenlark_e2e import MAIN_TITLE, Skip, run

LOCATION = "Choose a location to save/read data from:"
COPY = "Copy your data files - choose folders to copy data to and from."


def screen_box(node):
    from gi.repository import Atspi

    r = node.acc.get_extents(Atspi.CoordType.SCREEN)
    return r.x, r.y, r.width, r.height


def centre(box):
    x, y, w, h = box
    return x + w // 2, y + h // 2


def window_place(desktop):
    if not shutil.which("openbox"):
        raise Skip("openbox is not installed (apt-get install openbox): no window manager to place windows")
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    desktop.processes.append(manager)
    folder = desktop.folder("records")
    desktop.store_location(folder)
    program, window = desktop.start_past_welcome()

    # Where the user put it: away from where openbox puts a new window.
    def main_ids():
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % MAIN_TITLE],
                               capture_output=True, text=True)
        return found.stdout.split()

    ids = until(main_ids, "the main window on the X server")
    xdotool("windowmove", ids[0], "400", "300")
    until(lambda: screen_box(program.main_window())[:2] != (0, 0) and abs(screen_box(program.main_window())[0] - 400) < 40,
          "the main window to stand where it was moved")
    before = screen_box(program.main_window())

    for opener, title, leaver in (("Data Location", LOCATION, "Cancel"),
                                  ("Copy Data", COPY, "Cancel/Go back to main program")):
        program.main_window().find("push button", opener).press()
        other = program.window(title)
        mx, my = centre(before)
        ox, oy = until(lambda: centre(screen_box(other)) if screen_box(other)[2] > 0 else None,
                       "the %r window to be placed" % title)
        # The window manager's title bar may shift it by its height at most.
        assert abs(ox - mx) <= 4 and abs(oy - my) <= 30, "%r stands at %s, the main window's centre is %s" % (
            title, (ox, oy), (mx, my))
        other.find("push button", leaver).press()
        main = until(lambda: next((w for w in program.windows() if w.name == MAIN_TITLE), None),
                     "the main window to come back")
        until(lambda: screen_box(main) == before,
              "the main window to come back at %s (it stands at %s)" % (before, screen_box(main)), seconds=5)


run(window_place)
