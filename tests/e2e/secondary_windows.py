"""The instructions, data location and copy windows are usable with a screen reader:
announced as windows by their title, every control named so it can be acted on, the
hints as descriptions; each window's own button brings the main window back."""

from atspi_tree import check_accessible
from quenlark_e2e import MAIN_TITLE, run, until

INSTRUCTIONS = "Quenlark Information Manager 5.0 Instructions"
LOCATION = "Choose a location to save/read data from:"
COPY = "Copy your data files - choose folders to copy data to and from."

LOCATION_HINTS = [
    "This is the path you have chosen to instruct the program where it should look for its data.",
    "Choose a drive letter.",
    "Choose a folder.",
]
COPY_HINTS = [
    "Click here to copy private (flagged) items",
    "Click here to copy all non-private (not flagged) items",
    "Place a check here to delete all files in the destination folder before beginning the copy process.",
    "This displays what drive and directory you have chosen.  After choosing a location, click one of the SET PATH "
    "buttons above.",
    "Choose a drive letter.",
    "Choose a folder.",
]


def secondary_windows(desktop):
    folder = desktop.folder("records")
    desktop.store_location(folder)
    program, window = desktop.start_past_welcome()

    window.find("push button", "Instructions").press()
    instructions = check_window(program, INSTRUCTIONS, [])
    texts = [c.text for c in instructions.find_all("text")]
    assert any(t.startswith("This program allows a user to type in and store information") for t in texts)
    leave(program, instructions, "Exit Instructions")

    window.find("push button", "Data Location").press()
    leave(program, check_window(program, LOCATION, LOCATION_HINTS), "Cancel")

    window.find("push button", "Copy Data").press()
    leave(program, check_window(program, COPY, COPY_HINTS), "Cancel/Go back to main program")


def check_window(program, title, hints):
    window = program.window(title)
    assert window.role in ("frame", "dialog"), "%r is announced as a %s" % (title, window.role)
    check_accessible(window, hints)
    return window


def leave(program, window, button):
    window.find("push button", button).press()
    until(lambda: window.name not in [w.name for w in program.windows()], "%r to close" % window.name)
    program.main_window()
    assert MAIN_TITLE in [w.name for w in program.windows()]


run(secondary_windows)
