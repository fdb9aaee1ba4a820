"""Two computers on this one machine, each with a home and XDG folders of its own, a data
folder of its own and a copy of the program whose main window stands beside the other's
on the shared screen (there is no window manager)."""

import os
import subprocess

from atspi_tree import WAIT_SECONDS, until, xdotool
from quenlark_e2e import MAIN_TITLE, Program, files_in, read_bytes, topic, topic_list

SUBJECT = "Enter text below: subject"
BODY = "Enter text below: body"
NUMBER = "Record Number:"
MODIFY = ("Modify existing record?!", "Answer Yes to modify the existing record or No to create a new record.")
WELCOME = "Welcome to the Quenlark Information Manager!  Click OK to load your data."


class Computer:
    """One computer: its own home and XDG folders, its own data folder, its own copy of
    the program, its window at its own place on the shared screen."""

    def __init__(self, desktop, name, folder, left):
        self.desktop = desktop
        self.name = name
        self.folder = folder
        self.left = left
        self.root = desktop._folder(name)
        self.env = desktop._env()
        for key, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                         ("XDG_STATE_HOME", "state"), ("XDG_CACHE_HOME", "cache")):
            self.env[key] = os.path.join(self.root, sub)
            os.makedirs(self.env[key], exist_ok=True)
        self.env.update(QT_QPA_PLATFORM="xcb", QT_ACCESSIBILITY="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        location = os.path.join(self.env["XDG_CONFIG_HOME"], "quenlark", "quenlark_data_location.dat")
        os.makedirs(os.path.dirname(location), exist_ok=True)
        with open(location, "wb") as f:
            f.write(('"%s"\r\n' % os.path.join(folder, "")).encode("utf-8"))
        self.program = None
        self.window = None

    def start(self, welcome=True, password=None, answer=None):
        """Starts the program; 'answer', when given, answers what the start asks instead
        of the password and welcome."""
        # The other computer's windows, so that this one's are told apart (they carry the
        # same title, and the search by process finds every window of the display).
        others = set(main_windows())
        process = subprocess.Popen([self.desktop.exe], cwd=self.root, env=self.env, stdin=subprocess.DEVNULL)
        self.program = Program(self.desktop, process)
        self.desktop.programs.append(self.program)
        if answer is not None:
            answer(self.program)
        if password is not None:
            self.program.answer_input("Password needed.", password, prompt="Please enter your password:",
                                      masked=True)
        if welcome:
            self.program.expect_message("Welcome!", WELCOME)
        # A start that finishes a killed run and restores thousands of records syncs the
        # disk several times, which the other tests running beside it can make slow.
        self.window = self.program.main_window(seconds=120 if password is not None else WAIT_SECONDS)
        # Side by side with the other computer's window (there is no window manager).
        until(lambda: set(main_windows()) - others, "%s's window on the display" % self.name)
        self.xids = sorted(set(main_windows()) - others)

        def moved():
            found = self.xids
            for window in found:
                xdotool("windowmove", window, str(self.left), "0")
            geometry = [subprocess.run(["xdotool", "getwindowgeometry", w], capture_output=True, text=True).stdout
                        for w in found]
            return found and all(("Position: %d,0" % self.left) in g for g in geometry)

        until(moved, "%s's window to move" % self.name)
        return self.window

    def focus(self):
        """Gives this computer's window the keyboard, as a user turning to that screen."""
        for window in self.xids:
            xdotool("windowfocus", "--sync", window)

    def find(self, role, name):
        return self.window.find(role, name)

    def topics(self):
        return topic_list(self.window)

    def replace_text(self, name, text):
        box = self.find("text", name)
        self.focus()
        box.click()
        until(lambda: box.has_state("FOCUSED"), "the focus in %r" % name)
        xdotool("key", "ctrl+a", "BackSpace")
        box.type(text)
        box.wait_text(text.replace("\n", "\r\n") if name == BODY else text)

    def save_new(self, subject, body):
        self.find("push button", "Clear").press()
        self.find("text", NUMBER).wait_text("")
        self.replace_text(SUBJECT, subject)
        self.replace_text(BODY, body)

    def view(self, subject, name):
        self.topics().item(topic(subject, name)).click()
        self.find("text", NUMBER).wait_text(name)

    def search(self, term):
        self.replace_text("Type words to search by: first term", term)
        self.find("push button", "Search!").press()


def main_windows():
    return subprocess.run(["xdotool", "search", "--onlyvisible", "--name", MAIN_TITLE], capture_output=True,
                          text=True).stdout.split()


def conflict_copies(folder):
    return [n for n in files_in(folder) if ".sync-conflict-" in n]


def records_on_disk(folder):
    return {n: read_bytes(folder, n) for n in files_in(folder) if not n.startswith(".")}
