"""Reading and driving a program through its accessibility tree (AT-SPI), as a screen
reader or a user at the mouse and keyboard would: roles, names, descriptions, texts,
selections and states; the actions the controls offer; clicks and keystrokes sent to the
X display (xdotool).

The program works asynchronously to the test, so every effect is waited for (until).
"""

import subprocess
import sys
import time

WAIT_SECONDS = 20


def until(probe, what, seconds=WAIT_SECONDS):
    """Polls probe() until it gives something true and returns that; fails naming
    'what' when nothing comes. The program works asynchronously to the test, so every
    effect is waited for rather than assumed."""
    deadline = time.monotonic() + seconds
    while True:
        pump()
        try:
            value = probe()
        except Exception as error:
            # An object read while the program takes it away (a closing box) answers
            # with a bus error; the next round reads the tree afresh.
            if not is_bus_error(error):
                raise
            value = None
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("gave up waiting for " + what)
        time.sleep(0.05)


def is_bus_error(error):
    if "gi.repository.GLib" not in sys.modules:
        return False
    from gi.repository import GLib

    return isinstance(error, GLib.Error)


def pump():
    """Lets the accessibility client library handle what the bus sent it."""
    if "gi.repository.GLib" in sys.modules:
        from gi.repository import GLib

        context = GLib.MainContext.default()
        while context.pending():
            context.iteration(False)


class Node:
    """One object of the accessibility tree, with what a user can see and do with it."""

    def __init__(self, acc):
        self.acc = acc
        self.clip = None  # the visible area, when only part of the object shows

    # --- reading -------------------------------------------------------------------
    @property
    def role(self):
        return self.acc.get_role_name()

    @property
    def name(self):
        return self.acc.get_name() or ""

    @property
    def description(self):
        return self.acc.get_description() or ""

    def children(self):
        return [Node(c) for c in (self.acc.get_child_at_index(i) for i in range(self.acc.get_child_count())) if c]

    def descendants(self):
        for child in self.children():
            yield child
            yield from child.descendants()

    def find_all(self, role=None, name=None):
        def named(n):
            return name is None or (name(n.name) if callable(name) else n.name == name)

        return [n for n in self.descendants() if (role is None or n.role == role) and named(n)]

    def find(self, role, name):
        """The one control of this role and name; fails when there is none or several."""
        found = until(lambda: self.find_all(role, name), "a %s named %r" % (role, name))
        if len(found) != 1:
            raise AssertionError("%d controls are a %s named %r" % (len(found), role, name))
        return found[0]

    def has_state(self, state_name):
        from gi.repository import Atspi

        return self.acc.get_state_set().contains(getattr(Atspi.StateType, state_name))

    @property
    def showing(self):
        return self.has_state("SHOWING")

    @property
    def checked(self):
        return self.has_state("CHECKED")

    @property
    def text(self):
        return self.acc.get_text(0, -1) or ""

    def wait_text(self, expected, what=None):
        """Waits until the text equals 'expected' (or until expected(text) holds) and
        returns it."""
        check = expected if callable(expected) else (lambda t: t == expected)
        last = []

        def probe():
            last[:] = [self.text]
            return check(last[0])

        try:
            until(probe, what or "%r to read %r" % (self.name, expected))
        except AssertionError as e:
            raise AssertionError("%s; it reads %r" % (e, last[0] if last else None)) from None
        return last[0]

    def wait_items(self, expected):
        """Waits until a list shows exactly these entries."""
        last = []

        def probe():
            last[:] = [self.items()]
            return last[0] == expected

        try:
            until(probe, "%r to list %r" % (self.name, expected))
        except AssertionError as e:
            raise AssertionError("%s; it lists %r" % (e, last[0] if last else None)) from None

    def selection(self):
        """The (start, end) character offsets of the first selection, or None."""
        if self.acc.get_n_selections() < 1:
            return None
        r = self.acc.get_selection(0)
        return (r.start_offset, r.end_offset)

    def wait_selection(self, expected):
        """Waits until the first selection spans 'expected' (start, end)."""
        last = []

        def probe():
            last[:] = [self.selection()]
            return last[0] == expected

        try:
            until(probe, "%r to select %r" % (self.name, expected))
        except AssertionError as e:
            raise AssertionError("%s; it selects %r" % (e, last[0] if last else None)) from None

    def selected_text(self):
        sel = self.selection()
        return self.text[sel[0]:sel[1]] if sel else ""

    def items(self):
        """The entries of a list, as shown."""
        return [c.name for c in self.children() if c.role == "list item"]

    def item(self, name):
        """The list entry of that text."""
        item = self.find("list item", name)
        item.clip = self  # a long entry runs on beyond the visible part of the list
        return item

    def centre(self):
        from gi.repository import Atspi

        r = self.acc.get_extents(Atspi.CoordType.SCREEN)
        left, top, right, bottom = r.x, r.y, r.x + r.width, r.y + r.height
        if self.clip is not None:
            c = self.clip.acc.get_extents(Atspi.CoordType.SCREEN)
            left, top, right, bottom = max(left, c.x), max(top, c.y), min(right, c.x + c.width), min(bottom, c.y + c.height)
        if right <= left or bottom <= top:
            raise AssertionError("%s %r is not on the screen" % (self.role, self.name))
        return ((left + right) // 2, (top + bottom) // 2)

    # --- acting --------------------------------------------------------------------
    def act(self, action):
        """Does one of the actions the control offers a screen reader ("Press",
        "Toggle", ...)."""
        names = [self.acc.get_action_name(i) for i in range(self.acc.get_n_actions())]
        if action not in names:
            raise AssertionError("%s %r offers %s, not %r" % (self.role, self.name, names, action))
        self.acc.do_action(names.index(action))

    def press(self):
        self.act("Press")

    def click(self):
        """A left click with the mouse at the centre of the control."""
        x, y = self.centre()
        xdotool("mousemove", str(x), str(y), "click", "1")

    def double_click(self):
        x, y = self.centre()
        xdotool("mousemove", str(x), str(y), "click", "--repeat", "2", "--delay", "80", "1")

    def cell(self, name):
        """The entry of a tree or table showing that text."""
        cell = self.find("table cell", name)
        cell.clip = self
        return cell

    def type(self, text):
        """Clicks into a box and types text at its end at the keyboard (the pointer stays
        over the window, which gets the keys); a line feed is the Return key."""
        self.click()
        until(lambda: self.has_state("FOCUSED"), "the focus in %r" % self.name)
        xdotool("key", "ctrl+End")
        for i, line in enumerate(text.split("\n")):
            if i:
                xdotool("key", "Return")
            if line:
                xdotool("type", "--delay", "5", "--", line)


CONTROL_ROLES = {"push button", "text", "password text", "list", "tree", "tree table", "table", "combo box",
                 "check box", "radio button", "progress bar"}


def controls_of(window):
    """The controls of a window a user can reach: those on the screen."""
    return [n for n in window.descendants() if n.role in CONTROL_ROLES and n.showing]


def check_accessible(window, hints):
    """Every control on the window has a name of its own a screen-reader user can act on,
    and every hint in 'hints' is the description of one of them."""
    controls = controls_of(window)
    assert controls, "%r shows no controls" % window.name
    for control in controls:
        assert control.name, "a %s without a name on %r" % (control.role, window.name)
    names = [(c.role, c.name) for c in controls]
    twice = sorted({n for n in names if names.count(n) > 1})
    assert not twice, "on %r several controls share a name: %s" % (window.name, twice)
    descriptions = [c.description for c in controls]
    for hint in hints:
        assert hint in descriptions, "no control on %r describes itself as %r" % (window.name, hint)
    return controls


def xdotool(*args):
    subprocess.run(["xdotool", *args], check=True)


class Dialog(Node):
    """A message box (role alert) or an input box (role dialog), named by its title."""

    def message(self):
        """The text the box shows: its labels other than the buttons' captions."""
        labels = [n.name for n in self.find_all("label") if n.name]
        return "\n".join(labels)

    def answer(self, button):
        self.find("push button", button).press()

    def gone(self):
        try:
            return not self.showing
        except Exception:
            return True
