"""Every control of the main window can be found and understood by a screen reader: a
name to act on (buttons and check boxes their captions, boxes and lists the caption of
their label or a short role name) and a description that says what it is for."""

from quenlark_e2e import run

EXPECTED = {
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
}

CONTROL_ROLES = {"push button", "text", "list", "check box", "radio button", "progress bar"}


def accessible_names(desktop):
    folder = desktop.folder("records")
    desktop.store_location(folder)
    program, window = desktop.start_past_welcome()
    assert window.role == "frame", "the main window is announced as a window, not as a %s" % window.role

    controls = [n for n in window.descendants() if n.role in CONTROL_ROLES and n.showing]
    assert len(controls) >= 24, "%d controls on the main window" % len(controls)
    for control in controls:
        assert control.name, "a %s without a name" % control.role
        assert control.description, "%s %r without a description" % (control.role, control.name)
    names = [(c.role, c.name) for c in controls]
    assert len(set(names)) == len(names), "two controls share a name: %s" % sorted(names)
    for (role, name), description in EXPECTED.items():
        assert window.find(role, name).description == description, name


run(accessible_names)
