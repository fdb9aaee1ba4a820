"""Drives the built program as a user or a screen reader would.

Every test gets a desktop of its own: an X server (Xvfb), a private session bus with the
accessibility bus behind it, and isolated home and configuration folders. The program
is started on a prepared data folder and then only read through its accessibility tree
(roles, names, texts, selections) and driven by clicks, keystrokes and the actions a
screen reader offers. Checks are made on what the windows show and on the files on disk.

A scenario is a function taking a Desktop; run(scenario) runs it as a test program:
exit 0 passed, 1 failed, 77 skipped (no X server could be started).
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback

SKIP_RETURN_CODE = 77
MAIN_TITLE = "Quenlark Information Manager 5.0"
WAIT_SECONDS = 20


class Skip(Exception):
    """The test cannot run here (it says why)."""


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


def data_folder_path(folder):
    """A folder path as the program stores and shows it: ending with the separator."""
    return os.path.join(str(folder), "")


def record_bytes(subject, body):
    """The bytes of a record file: two quoted fields, each followed by CR LF."""
    return ('"%s"\r\n"%s"\r\n' % (subject, body)).encode("cp1252")


def write_record(folder, name, subject, body):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(record_bytes(subject, body))


def files_in(folder):
    return sorted(os.listdir(folder))


def read_bytes(*path):
    with open(os.path.join(*path), "rb") as f:
        return f.read()


def topic(subject, name):
    """An entry of the topic list as the user sees it."""
    return subject + " " * 101 + "- Record : " + name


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
        return [n for n in self.descendants() if (role is None or n.role == role) and (name is None or n.name == name)]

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


class Program:
    """The running program: its process and its accessible application."""

    def __init__(self, desktop, process):
        self.desktop = desktop
        self.process = process
        self.app = until(self._find_app, "the program on the accessibility bus")

    def _find_app(self):
        root = self.desktop.atspi.get_desktop(0)
        for i in range(root.get_child_count()):
            app = root.get_child_at_index(i)
            try:
                if app and app.get_process_id() == self.process.pid:
                    return Node(app)
            except Exception:
                continue
        return None

    def windows(self):
        """The program's top-level windows that are on the screen."""
        self.app.acc.clear_cache()
        return [w for w in self.app.children() if w.showing]

    def window(self, title):
        return until(lambda: next((w for w in self.windows() if w.name == title and w.role != "alert"), None),
                     "the window %r" % title)

    def main_window(self):
        return self.window(MAIN_TITLE)

    def dialog(self, title, role):
        found = until(lambda: next((w for w in self.windows() if w.name == title and w.role == role), None),
                      "a %s titled %r" % (role, title))
        return Dialog(found.acc)

    def expect_message(self, title, text, answer="OK"):
        """Waits for the message box of that title, checks the text it shows and the
        text it announces, and answers it."""
        box = self.dialog(title, "alert")
        assert box.message() == text, "%r shows %r, expected %r" % (title, box.message(), text)
        assert box.description == text, "%r announces %r" % (title, box.description)
        box.answer(answer)
        until(box.gone, "the box %r to close" % title)

    def no_dialog(self):
        """No message or input box is open."""
        return not [w for w in self.windows() if w.role in ("alert", "dialog")]

    def answer_input(self, title, text, prompt=None, masked=False):
        """Types an answer into the input box of that title and clicks OK; an empty text
        cancels it, as a user leaving it empty would."""
        box = self.dialog(title, "dialog")
        if prompt is not None:
            assert prompt in [n.name for n in box.find_all("label")], "%r does not show %r" % (title, prompt)
            assert box.description == prompt, "%r announces %r" % (title, box.description)
        fields = [n for n in box.descendants() if n.role in ("text", "password text")]
        assert len(fields) == 1, "%r has %d text fields" % (title, len(fields))
        assert fields[0].role == ("password text" if masked else "text"), "%r: a %s" % (title, fields[0].role)
        if text:
            fields[0].type(text)
            if not masked:
                fields[0].wait_text(text)
            box.answer("OK")
        else:
            box.answer("Cancel")
        until(box.gone, "the box %r to close" % title)

    def wait_exit(self):
        until(lambda: self.process.poll() is not None, "the program to end")
        return self.process.returncode

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()


class Desktop:
    """An X server, a session bus with accessibility, and isolated user folders."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="quenlark-e2e-")
        self.processes = []
        self.programs = []
        self.home = self._folder("home")
        self.config = self._folder("config")
        self.data_home = self._folder("data-home")
        self.runtime = self._folder("runtime")
        os.chmod(self.runtime, 0o700)
        self.exe = None
        self.atspi = None

    def _folder(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(path, exist_ok=True)
        return path

    def folder(self, name):
        """A fresh folder for the test's data (a path without the separator)."""
        return self._folder(os.path.join("folders", name))

    @property
    def location_file(self):
        return os.path.join(self.config, "quenlark", "quenlark_data_location.dat")

    def store_location(self, folder):
        """Names the data folder in the location file, as the program itself writes it."""
        os.makedirs(os.path.dirname(self.location_file), exist_ok=True)
        with open(self.location_file, "wb") as f:
            f.write(('"%s"\r\n' % data_folder_path(folder)).encode("utf-8"))

    # --- lifetime ------------------------------------------------------------------
    def __enter__(self):
        # The test's own bus and display only, whatever the caller's session offers.
        for name in ("AT_SPI_BUS_ADDRESS", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "DISPLAY"):
            os.environ.pop(name, None)
        try:
            self._start_x()
            self._start_bus()
            import gi

            gi.require_version("Atspi", "2.0")
            from gi.repository import Atspi

            Atspi.init()
            self.atspi = Atspi
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc):
        for program in self.programs:
            program.stop()
        for process in reversed(self.processes):
            if process.poll() is None:
                try:
                    # The bus was started in a process group of its own, with the
                    # services it activated (the accessibility bus and its registry).
                    os.killpg(process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(process.pid, signal.SIGKILL)
                process.wait()
        shutil.rmtree(self.root, ignore_errors=True)
        return False

    def _start_x(self):
        if not shutil.which("Xvfb"):
            raise Skip("no X server can be started here: Xvfb is not installed")
        read_end, write_end = os.pipe()
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.close(write_end)
        self.processes.append(xvfb)
        with os.fdopen(read_end) as f:
            display = f.readline().strip()
        if not display:
            xvfb.wait()
            raise Skip("no X server can be started here: Xvfb ended with status %s" % xvfb.returncode)
        os.environ["DISPLAY"] = ":" + display

    def _start_bus(self):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, env=self._env(),
                               start_new_session=True)
        self.processes.append(bus)
        address = bus.stdout.readline().strip()
        if not address:
            raise AssertionError("the session bus did not start")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        # Switches accessibility on from the bus side, as a screen reader does.
        subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                        "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
                        "variant:boolean:true"], check=True, stdout=subprocess.DEVNULL, env=self._env())

    def _env(self):
        env = dict(os.environ)
        env.update(HOME=self.home, XDG_CONFIG_HOME=self.config, XDG_DATA_HOME=self.data_home,
                   XDG_RUNTIME_DIR=self.runtime, XDG_CACHE_HOME=os.path.join(self.root, "cache"))
        return env

    # --- the program ---------------------------------------------------------------
    def start(self, working_folder=None):
        """Starts the program (in working_folder, else in a folder of its own) and
        waits until it is on the accessibility bus."""
        env = self._env()
        env.update(QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        cwd = working_folder or self.folder("start")
        process = subprocess.Popen([self.exe], cwd=cwd, env=env, stdin=subprocess.DEVNULL)
        program = Program(self, process)
        self.programs.append(program)
        return program

    def start_past_welcome(self, working_folder=None, reminder=False):
        """Starts the program, answers the welcome message (and the reminder to choose a
        data folder, when one is expected) and returns the program and its main window."""
        program = self.start(working_folder)
        program.expect_message("Welcome!", WELCOME)
        if reminder:
            program.expect_message("Attention!", LOCATION_REMINDER)
        return program, program.main_window()


WELCOME = "Welcome to the Quenlark Information Manager!  Click OK to load your data."
LOCATION_REMINDER = ("It is important you set a location for your data at the bottom of the next screen - click OK "
                     "and then the Data Location button now to define this location - the location of this program "
                     "is an OK location to use if you wish.")


def run(scenario):
    """Runs one scenario as a test program: argv[1] is the built program."""
    try:
        with Desktop() as desktop:
            desktop.exe = os.path.abspath(sys.argv[1])
            scenario(desktop)
    except Skip as skip:
        print("SKIPPED: " + str(skip))
        sys.exit(SKIP_RETURN_CODE)
    except Exception:
        traceback.print_exc()
        print("FAILED: " + scenario.__name__)
        sys.exit(1)
    print("PASSED: " + scenario.__name__)
