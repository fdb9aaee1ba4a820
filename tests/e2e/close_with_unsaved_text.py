"""Closing the main window with Alt+F4 under a real window manager while a typed record
is not saved: the "Save changes?" box comes up, Escape keeps the window and the text,
and Save writes the record and lets the program end."""

import re

from quenlark_e2e import MAIN_TITLE, files_in, read_bytes, run
from atspi_tree import until, xdotool
from x_windows import active_title, start_window_manager

ASK = "The subject or body on screen has changes that are not saved.  Save them before the program closes?"


def close_with_unsaved_text(desktop):
    start_window_manager(desktop)
    folder = desktop.folder("records")
    desktop.store_location(folder)
    program, window = desktop.start_past_welcome()
    subject = window.find("text", "Enter text below: subject")
    subject.type("Unsaved")
    until(lambda: active_title() == MAIN_TITLE, "the main window to be active")

    xdotool("key", "alt+F4")
    box = program.dialog("Save changes?", "alert")
    assert box.message() == ASK, box.message()
    until(lambda: active_title() == "Save changes?", "the box to be active")
    xdotool("key", "Escape")
    until(box.gone, "Escape to close the box")
    assert program.process.poll() is None, "Escape must not close the program"
    assert window.find("text", "Enter text below: subject").text == "Unsaved"
    assert files_in(folder) == []

    until(lambda: active_title() == MAIN_TITLE, "the main window to be active again")
    xdotool("key", "alt+F4")
    box = program.dialog("Save changes?", "alert")
    box.answer("Save")
    assert program.wait_exit() == 0
    names = files_in(folder)
    assert len(names) == 1 and re.fullmatch(r"\d{11}\.ACC", names[0]), names
    assert read_bytes(folder, names[0]) == b'"Unsaved"\r\n""\r\n'


run(close_with_unsaved_text)
