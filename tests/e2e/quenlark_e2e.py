"""Drives the built program as a user or a screen reader would.

Every test gets a desktop of its own: an X server (Xvfb), a private session bus with the
accessibility bus behind it, and isolated home and configuration folders. The program
is started on a prepared data folder and then only read through its accessibility tree
(roles, names, texts, selections) and driven by clicks, keystrokes and the actions a
screen reader offers. Checks are made on what the windows show and on the files on disk.

A scenario is a function taking a Desktop; run(scenario) runs it as a test program:
exit 0 passed, 1 failed, 77 skipped (no X server could be started).
"""

import re
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import traceback

from atspi_tree import WAIT_SECONDS, Dialog, Node, until

SKIP_RETURN_CODE = 77
MAIN_TITLE = "Quenlark Information Manager 5.0"


class Skip(Exception):
    """The test cannot run here (it says why)."""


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
    """An entry of the topic list as a screen reader reads it: the subject and the record
    number, without the hundred blanks the list shows between them."""
    return (subject.strip() or "no subject") + ", record " + name


TOPICS_TITLE = "Click on a topic below to view it:"


def topic_list(window):
    """The topic list, named by its label and the number of topics it holds."""
    found = window.find("list", lambda name: name.startswith(TOPICS_TITLE + " "))
    return found


def topic_count(window):
    """The number of topics the list's name announces ("... 3 topics")."""
    match = re.search(r" (\d+) topics?$", topic_list(window).name)
    assert match, "the topic list is named %r" % topic_list(window).name
    return int(match.group(1))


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

    def window(self, title, seconds=WAIT_SECONDS):
        return until(lambda: next((w for w in self.windows() if w.name == title and w.role != "alert"), None),
                     "the window %r" % title, seconds=seconds)

    def main_window(self, seconds=WAIT_SECONDS):
        return self.window(MAIN_TITLE, seconds=seconds)

    def dialog(self, title, role):
        found = until(lambda: next((w for w in self.windows() if w.name == title and w.role == role), None),
                      "a %s titled %r" % (role, title))
        return Dialog(found.acc)

    def expect_message(self, title, text, answer="OK"):
        """Waits for the message box of that title, checks the text it shows and the
        text it announces, and answers it."""
        box = self.dialog(title, "alert")
        assert box.message() == text, "%r shows %r, expected %r" % (title, box.message(), text)
        # Said once: read from its label, not told again as the box's description.
        assert text not in box.description, "%r announces its text twice" % title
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
            assert prompt not in box.description, "%r announces its prompt twice" % title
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
        # Wide enough for two main windows side by side (two computers' screens).
        self.screen = "1280x1024x24"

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
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", self.screen, "-nolisten", "tcp", "-noreset"],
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
