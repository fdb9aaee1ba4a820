"""Two computers on one synchronised folder never act on each other's encryption journal,
also with the same machine id (both run on this one machine): the first is killed in the
middle of "Encrypt then exit"; the half-encrypted folder reaches the second, whose start
changes nothing, neither of the records nor of the first computer's journal, wherever
that lies; the first computer's next start settles its run and restores every record,
byte for byte, on both disks."""

import os
import signal
import time

from atspi_tree import until
from quenlark_e2e import files_in, read_bytes, run, write_record
from syncthing_pair import SyncPair
from two_computers import WELCOME, Computer, records_on_disk

PASSWORD = "Open sesame"
RECORDS = 3000


def journals(*roots):
    """Every journal file under the given folders, with its bytes."""
    found = {}
    for root in roots:
        for folder, _, names in os.walk(root):
            for name in names:
                if name.endswith(".qlkjournal"):
                    path = os.path.join(folder, name)
                    found[path] = read_bytes(path)
    return found


def encrypted(folder):
    return [n for n in files_in(folder) if ".EAC" in n]


def two_computers_journal(desktop):
    desktop.screen = "1700x1024x24"
    folder_a = desktop.folder("computer-a-records")
    folder_b = desktop.folder("computer-b-records")
    for i in range(RECORDS):
        write_record(folder_a, "01%09d.ACC" % i, "Record %d" % i, "body of record %d " % i + "x" * 1500)
    originals = records_on_disk(folder_a)
    with SyncPair(desktop.root, folder_a, folder_b) as pair:
        until(lambda: len(files_in(folder_b)) == RECORDS + 1, "the records on the second disk", seconds=300)
        pair.wait_in_sync(seconds=300)
        a = Computer(desktop, "computer-a", folder_a, 0)
        b = Computer(desktop, "computer-b", folder_b, 850)
        a.start()

        # "Encrypt then exit" on the first computer, killed once records have begun to
        # take their encrypted names.
        a.find("push button", "Encrypt then exit").press()
        a.program.answer_input("We need a password...", PASSWORD, prompt="Please enter a password to use:",
                               masked=True)
        box = a.program.dialog("Please confirm password...", "dialog")
        field = next(n for n in box.descendants() if n.role == "password text")
        field.type(PASSWORD)
        box.answer("OK")
        # Watched without a pause: the run is short.
        deadline = time.monotonic() + 120
        while not any(".EAC" in entry.name for entry in os.scandir(folder_a)):
            if time.monotonic() > deadline:
                raise AssertionError("no record was encrypted")
        a.program.process.send_signal(signal.SIGKILL)
        a.program.process.wait()
        if len(encrypted(folder_a)) == RECORDS and not journals(folder_a, a.root):
            raise AssertionError("the run ended before it could be killed: more records are needed")
        journals_a = journals(folder_a, a.root)
        assert journals_a, "the killed run left no journal"
        pair.wait_in_sync(seconds=300)

        # The second computer starts on the half-encrypted folder and changes nothing.
        before_b = records_on_disk(folder_b)
        def no_password(program):
            program.answer_input("Password needed.", "", prompt="Please enter your password:", masked=True)
            program.expect_message("Attention!", "No password was entered.  The encrypted files will NOT be "
                                   "decrypted.  Click OK and then wait.")
            program.expect_message("Welcome!", WELCOME)

        b.start(welcome=False, answer=no_password)
        pair.wait_in_sync(seconds=300)
        after_b = records_on_disk(folder_b)
        changed = sorted(n for n in set(before_b) | set(after_b) if before_b.get(n) != after_b.get(n))
        assert not changed, "the second computer's start changed %d files (%s ...); the first computer's journal: %s" % (
            len(changed), ", ".join(changed[:4]), ", ".join(sorted(journals_a)))
        assert journals(a.root) == {p: t for p, t in journals_a.items() if p.startswith(a.root)}, \
            "the first computer's journal was touched"
        for path, text in journals_a.items():
            if path.startswith(folder_a):
                assert os.path.exists(path) and read_bytes(path) == text, "the journal in the folder was touched"
        assert not journals(b.root), "the second computer took a journal for its own"
        b.program.stop()

        # The first computer's next start settles its run, and its password restores all.
        a.start(welcome=False, password=PASSWORD)
        until(lambda: records_on_disk(folder_a) == originals, "every record back on the first disk", seconds=120)
        pair.wait_in_sync(seconds=300)
        assert records_on_disk(folder_b) == originals
        assert not journals(folder_a, folder_b, a.root, b.root)
        assert a.program.no_dialog()


run(two_computers_journal)
