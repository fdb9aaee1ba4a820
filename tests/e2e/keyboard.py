"""The keyboard as a user meets it. The Yes/No question is left only by Yes or No:
Escape does not count as No (which would save a second copy), Enter takes Yes. Ctrl+S
saves, Ctrl+F goes to the first search box, F3 finds below; the Delete key deletes no
record; Escape leaves the data location, copy and instructions windows as their own
buttons do. Window titles reach the X server as the program sets them, the main window
carries the program's icon, and its place is remembered when the program ends."""

import os
import re
import subprocess

from atspi_tree import xdotool
from quenlark_e2e import MAIN_TITLE, files_in, read_bytes, run, topic, topic_list, until, write_record

INSTRUCTIONS = "Quenlark Information Manager 5.0 Instructions"
LOCATION = "Choose a location to save/read data from:"
COPY = "Copy your data files - choose folders to copy data to and from."
MODIFY_TITLE = "Modify existing record?!"
MODIFY_TEXT = "Answer Yes to modify the existing record or No to create a new record."


def x_titles(pid):
    """The titles (_NET_WM_NAME) of the program's windows on the X server."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", ""],
                           capture_output=True, text=True).stdout.split()
    titles = []
    for window in found:
        out = subprocess.run(["xprop", "-id", window, "_NET_WM_NAME"], capture_output=True, text=True).stdout
        match = re.search(r'= "(.*)"$', out.strip())
        if match:
            titles.append(match.group(1))
    return titles


def has_icon(pid, title):
    """The window of that title hands the X server an icon (_NET_WM_ICON) of its own."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", ""],
                           capture_output=True, text=True).stdout.split()
    for window in found:
        name = subprocess.run(["xprop", "-id", window, "_NET_WM_NAME"], capture_output=True, text=True).stdout
        if name.strip().endswith('"%s"' % title):
            icon = subprocess.run(["xprop", "-id", window, "-notype", "_NET_WM_ICON"], capture_output=True,
                                  text=True).stdout
            return "Icon (16 x 16)" in icon or "_NET_WM_ICON =" in icon
    return False


def wait_title(program, title):
    """The window's title reaches the X server as the program sets it: no application
    name appended (the toolkit would add it after an em dash)."""
    until(lambda: title in x_titles(program.process.pid), "the X window titled %r" % title)
    suffixed = [t for t in x_titles(program.process.pid) if "\u2014" in t]
    assert not suffixed, "titles with a suffix: %r" % suffixed


def keyboard(desktop):
    folder = desktop.folder("records")
    name = "01010101001.ACC"
    write_record(folder, name, "Garden", "roses, more roses")
    desktop.store_location(folder)
    program, window = desktop.start_past_welcome()
    wait_title(program, MAIN_TITLE)
    assert has_icon(program.process.pid, MAIN_TITLE), "the main window carries no icon"

    # The question box: Escape first, then Enter.
    topics = topic_list(window)
    topics.item(topic("Garden", name)).click()
    body = window.find("text", "Enter text below: body")
    body.wait_text("roses, more roses")
    body.type(" and tulips")
    window.find("push button", "Save Record").press()
    box = program.dialog(MODIFY_TITLE, "alert")
    assert box.message() == MODIFY_TEXT
    wait_title(program, MODIFY_TITLE)
    xdotool("key", "Escape")
    xdotool("key", "Return")
    until(box.gone, "the question to close")
    until(lambda: read_bytes(folder, name) == b'"Garden"\r\n"roses, more roses and tulips"\r\n', "the record rewritten")
    assert files_in(folder) == [name], "Escape made a second record: %s" % files_in(folder)

    # Delete in the topic list deletes nothing.
    topics.item(topic("Garden", name)).click()
    xdotool("key", "Delete")
    # Ctrl+F: the first search box takes the focus.
    first = window.find("text", "Type words to search by: first term")
    xdotool("key", "ctrl+f")
    until(lambda: first.has_state("FOCUSED"), "the focus in the first search box")
    assert files_in(folder) == [name]

    # F3: find below from the find box.
    find_term = window.find("text", "Find term")
    find_term.type("roses")
    matches = [(0, 5), (12, 17)]
    xdotool("key", "F3")
    until(lambda: body.selection() in matches, "F3 to select a match")
    first = body.selection()
    xdotool("key", "F3")
    until(lambda: body.selection() in matches and body.selection() != first, "F3 to select the next match")

    # Ctrl+S: a new record (the fields cleared first).
    window.find("push button", "Clear").press()
    window.find("text", "Record Number:").wait_text("")
    window.find("text", "Enter text below: subject").type("Kitchen")
    body.type("pots")
    xdotool("key", "ctrl+s")
    until(lambda: len(files_in(folder)) == 2, "Ctrl+S to save a new record")

    # Escape leaves each secondary window like its own button.
    for button, title in (("Data Location", LOCATION), ("Copy Data", COPY), ("Instructions", INSTRUCTIONS)):
        window.find("push button", button).press()
        opened = program.window(title)
        wait_title(program, title)
        box = next(n for n in opened.descendants() if n.role == "text" and n.showing)
        box.click()
        until(lambda: box.has_state("FOCUSED"), "the keyboard in the %r window" % title)
        xdotool("key", "Escape")
        until(lambda: title not in [w.name for w in program.windows()], "Escape to leave %r" % title)
        program.main_window()
    assert program.no_dialog()

    # Leaving by Exit remembers the window's place beside the location file.
    window.find("push button", "Exit").press()
    assert program.wait_exit() == 0
    places = os.path.join(os.path.dirname(desktop.location_file), "quenlark_windows.ini")
    with open(places) as f:
        assert re.search(r"^geometry=@Rect\(\d+ \d+ \d+ \d+\)$", f.read(), re.M), "no place remembered"


run(keyboard)
