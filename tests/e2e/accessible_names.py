"""Every control of the main window can be found and understood by a screen reader: a
name to act on (buttons and check boxes their captions, boxes and lists the caption of
their label or a short role name) and a description that says what it is for."""

from atspi_tree import check_accessible
from quenlark_e2e import run

HINTS = {
    ("text", "Type words to search by: first term"): "Enter a word or phrase here and then begin your search.",
    ("text", "Type words to search by: second term"): "Enter a word or phrase here and then begin your search.",
    ("push button", "Show all"): "Display all the topics in the list on the left.",
    ("list", "Click on a topic below to view it:"):
        "Displays the topics available to be viewed.  Click a topic to display it.",
    ("text", "Record Number:"): "The record number (filename) containing the information.",
    ("text", "Enter text below: subject"):
        "Enter the topic/subject of your information here.  When saved, this subject appears in the list on the left.",
    ("text", "Enter text below: body"): "Enter the main body of your information here.",
    ("push button", "Save Record"): "Save the article you have entered or modified.",
    ("push button", "Clear"): "Clear most fields.",
    ("check box", "Flag? Check=Yes"): "Place a check here and click Save after viewing or adding a record to flag the "
                                      "record as private (or not).",
}


def accessible_names(desktop):
    folder = desktop.folder("records")
    desktop.store_location(folder)
    program, window = desktop.start_past_welcome()
    assert window.role == "frame", "the main window is announced as a window, not as a %s" % window.role

    controls = check_accessible(window, HINTS.values())
    assert len(controls) == 24, "%d controls on the main window" % len(controls)
    for control in controls:
        assert control.description, "%s %r without a description" % (control.role, control.name)
    for (role, name), hint in HINTS.items():
        assert window.find(role, name).description == hint, name


run(accessible_names)
