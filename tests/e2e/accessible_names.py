"""Every control of the main window can be found and understood by a screen reader: a
name to act on (buttons and check boxes their captions, boxes and lists the caption of
their label or a short role name) and a description that says what it is for. A box
whose name says more than its label is not tied to the label (a screen reader would read
the label alone); nothing in the window is unnamed or lies outside it; the topic list's
name tells how many topics it holds, after a search too, and its entries are read as
subject and record number."""

from atspi_tree import check_accessible, until
from quenlark_e2e import run, topic, topic_list, write_record

HINTS = {
    ("text", "Type words to search by: first term"): "Enter a word or phrase here and then begin your search.",
    ("text", "Type words to search by: second term"): "Enter a word or phrase here and then begin your search.",
    ("push button", "Show all"): "Display all the topics in the list on the left.",
    ("list", "Click on a topic below to view it: 2 topics"):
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


def labelled_by(node):
    from gi.repository import Atspi

    names = []
    for relation in node.acc.get_relation_set():
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            names += [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
    return names


def extents(node):
    from gi.repository import Atspi

    r = node.acc.get_extents(Atspi.CoordType.SCREEN)
    return r.x, r.y, r.x + r.width, r.y + r.height


def accessible_names(desktop):
    folder = desktop.folder("records")
    write_record(folder, "03010000014.ACC", "Garden", "Roses")
    write_record(folder, "03010000015.ACC", "Kitchen", "Pots and pans")
    desktop.store_location(folder)
    program, window = desktop.start_past_welcome()
    assert window.role == "frame", "the main window is announced as a window, not as a %s" % window.role

    controls = check_accessible(window, HINTS.values())
    assert len(controls) == 24, "%d controls on the main window" % len(controls)
    for control in controls:
        assert control.description, "%s %r without a description" % (control.role, control.name)
    for (role, name), hint in HINTS.items():
        assert window.find(role, name).description == hint, name

    for name in ("Type words to search by: first term", "Enter text below: subject"):
        assert labelled_by(window.find("text", name)) == [], "%r is read as its label alone" % name

    # Every control of the window is named (the parts inside a box, such as its viewport,
    # are the box's own), and nothing showing lies outside the window.
    for node in window.children():
        assert not node.showing or node.name, "an unnamed %s at %s" % (node.role, extents(node))
    left, top, right, bottom = extents(window)
    for node in window.descendants():
        if not node.showing:
            continue
        x0, y0, x1, y1 = extents(node)
        assert left <= x0 and top <= y0 and x1 <= right and y1 <= bottom, "%s %r lies outside the window" % (
            node.role, node.name)

    topics = topic_list(window)
    assert topics.items() == [topic("Garden", "03010000014.ACC"), topic("Kitchen", "03010000015.ACC")]
    # A search is announced: the list's new name reaches the bus as an event.
    from gi.repository import Atspi

    renamed = []

    def heard(event):
        if event.source is not None and event.source.get_role_name() == "list":
            renamed.append(event.source.get_name())

    listener = Atspi.EventListener.new(heard)
    listener.register("object:property-change:accessible-name")
    window.find("text", "Type words to search by: first term").type("pots\n")
    until(lambda: "Click on a topic below to view it: 1 topic" in renamed,
          "the topic list to announce the search's one topic")
    listener.deregister("object:property-change:accessible-name")
    assert len(renamed) == 1, "the search was announced %d times" % len(renamed)


run(accessible_names)
