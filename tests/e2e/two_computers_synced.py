"""Two computers, one synchronised data folder: two Syncthing daemons keep two folders in
step, and a copy of the program runs on each, each "computer" with a home and XDG folders
of its own. A save on one reaches the other's list and search; a conflict made while the
two are apart leaves both texts on both disks, and the conflict copy opens, is saved back
as a new record and deleted; a damaged file arriving hides no other record; "Encrypt then
exit" on one is told on the other and restored there without loss.

Prints the time from a save on one computer to its entry in the other's list (median of
five) beside Syncthing's own delay (from the save to the file's arrival on the other
disk). Nothing is asserted about either."""

import os
import re
import statistics

from atspi_tree import pump, until
from quenlark_e2e import files_in, read_bytes, run, topic, write_record
from syncthing_pair import SyncPair, now, wait_for_file
from two_computers import BODY, MODIFY, NUMBER, Computer, conflict_copies, records_on_disk

PASSWORD = "Open sesame"


def two_computers_synced(desktop):
    desktop.screen = "1700x1024x24"
    folder_a = desktop.folder("computer-a-records")
    folder_b = desktop.folder("computer-b-records")
    write_record(folder_a, "01010101001.ACC", "Groceries", "milk")
    write_record(folder_a, "01010101002.ACP", "Diary", "Dear diary")
    with SyncPair(desktop.root, folder_a, folder_b) as pair:
        wait_for_file(folder_b, "01010101002.ACP")
        pair.wait_in_sync()
        a = Computer(desktop, "computer-a", folder_a, 0)
        b = Computer(desktop, "computer-b", folder_b, 850)
        a.start()
        b.start()
        listed = [topic("Diary", "01010101002.ACP"), topic("Groceries", "01010101001.ACC")]
        a.topics().wait_items(listed)
        b.topics().wait_items(listed)

        # --- a save on one computer reaches the other's list and search -------------
        to_list, to_disk = [], []
        for i in range(5):
            subject = "Note %d" % i
            a.save_new(subject, "synced word %d" % i)
            started = now()
            a.find("push button", "Save Record").press()
            name = a.find("text", NUMBER).wait_text(lambda t: re.fullmatch(r"\d{11}\.ACC", t))
            entry = topic(subject, name)
            arrived = shown = None
            while arrived is None or shown is None:
                pump()
                if arrived is None and os.path.exists(os.path.join(folder_b, name)):
                    arrived = now()
                if shown is None and entry in b.topics().items():
                    shown = now()
                if now() - started > 60:
                    raise AssertionError("the save of %s did not reach the other computer" % name)
            to_disk.append(arrived - started)
            to_list.append(shown - started)
            listed = sorted(listed + [entry], key=str.lower)
        b.topics().wait_items(listed)
        b.search("synced")
        b.topics().wait_items([e for e in listed if e.startswith("Note ")])
        b.find("push button", "Show all").press()
        b.topics().wait_items(listed)
        print("save on one computer to the other's list: median %.2f s (runs %s)"
              % (statistics.median(to_list), ", ".join("%.2f" % t for t in to_list)))
        print("Syncthing's own delay, save to the other disk: median %.2f s (runs %s)"
              % (statistics.median(to_disk), ", ".join("%.2f" % t for t in to_disk)))
        pair.wait_in_sync()

        # --- a conflict: both edit one record while apart ----------------------------
        pair.pause()
        for computer, text in ((a, "milk and eggs"), (b, "milk and bread")):
            computer.view("Groceries", "01010101001.ACC")
            computer.replace_text(BODY, text)
            computer.find("push button", "Save Record").press()
            computer.program.expect_message(*MODIFY, answer="Yes")
            until(lambda c=computer, t=text: read_bytes(c.folder, "01010101001.ACC")
                  == ('"Groceries"\r\n"%s"\r\n' % t).encode(), "%s's save" % computer.name)
        # Each side knows its own edit before they meet again.
        pair.a.rescan()
        pair.b.rescan()
        pair.resume()
        try:
            until(lambda: conflict_copies(folder_a) and conflict_copies(folder_b), "the conflict copy on both disks",
                  seconds=60)
        except AssertionError:
            print("computer A holds", files_in(folder_a), "computer B", files_in(folder_b))
            print(read_bytes(folder_a, "01010101001.ACC"), read_bytes(folder_b, "01010101001.ACC"))
            for d in (pair.a, pair.b):
                print(open(os.path.join(d.home, "syncthing.log"), errors="replace").read()[-3000:])
            raise
        pair.wait_in_sync()
        copy = conflict_copies(folder_a)[0]
        assert conflict_copies(folder_b) == [copy], (conflict_copies(folder_a), conflict_copies(folder_b))
        for folder in (folder_a, folder_b):
            texts = {read_bytes(folder, "01010101001.ACC"), read_bytes(folder, copy)}
            assert texts == {b'"Groceries"\r\n"milk and eggs"\r\n', b'"Groceries"\r\n"milk and bread"\r\n'}, texts
        copy_text = read_bytes(folder_a, copy)[len(b'"Groceries"\r\n"'):-3].decode()
        listed = sorted(listed + [topic("Groceries", copy)], key=str.lower)
        for computer in (a, b):
            computer.topics().wait_items(listed)
        # The copy opens, is saved back as a new record, and is deleted.
        a.view("Groceries", copy)
        assert a.find("text", BODY).text == copy_text, a.find("text", BODY).text
        a.find("push button", "Save Record").press()
        a.program.expect_message(*MODIFY, answer="No")
        merged = a.find("text", NUMBER).wait_text(lambda t: re.fullmatch(r"\d{11}\.ACC", t))
        assert read_bytes(folder_a, merged) == read_bytes(folder_a, copy)
        a.view("Groceries", copy)
        a.find("push button", "Delete Topic").press()
        a.find("text", NUMBER).wait_text("")
        listed = sorted([e for e in listed if not e.endswith(copy)] + [topic("Groceries", merged)], key=str.lower)
        for computer in (a, b):
            computer.topics().wait_items(listed)
        pair.wait_in_sync()
        assert not conflict_copies(folder_a) and not conflict_copies(folder_b)
        assert a.program.no_dialog() and b.program.no_dialog()

        # --- a damaged file arriving hides no other record ---------------------------
        damaged = "12121212121.ACC"
        with open(os.path.join(folder_a, damaged), "wb") as f:
            f.write(b'"Lonely subject"\r\n')
        told = "Error : 62 - Input past end of file: %s; the other records stay listed" % damaged
        for computer in (a, b):
            computer.program.expect_message("Attention!", told)
            computer.topics().wait_items(listed)
        os.remove(os.path.join(folder_a, damaged))
        pair.wait_in_sync()
        assert not os.path.exists(os.path.join(folder_b, damaged))

        # --- "Encrypt then exit" on one computer, told on the other ------------------
        before = records_on_disk(folder_a)
        assert records_on_disk(folder_b) == before
        a.find("push button", "Encrypt then exit").press()
        a.program.answer_input("We need a password...", PASSWORD, prompt="Please enter a password to use:",
                               masked=True)
        a.program.answer_input("Please confirm password...", PASSWORD, prompt="Please confirm your password:",
                               masked=True)
        a.program.expect_message("Attention!",
                                 "The encryption process is now complete!  The program will now exit.  Click OK.")
        assert a.program.wait_exit() == 0
        box = b.program.dialog("Attention!", "alert")
        assert re.fullmatch(r"\d+ of the listed records were locked \(encrypted\) by another computer .*",
                            box.message()), box.message()
        box.answer("OK")
        until(box.gone, "the message to close")
        b.topics().wait_items([])
        pair.wait_in_sync()
        assert b.program.no_dialog(), "told once"
        assert all(".EAC" in n for n in records_on_disk(folder_b)), files_in(folder_b)

        # Restored on the first computer: every record is back on both, byte for byte.
        a.start(welcome=False, password=PASSWORD)
        a.topics().wait_items(listed)
        b.topics().wait_items(listed)
        pair.wait_in_sync()
        assert records_on_disk(folder_a) == before
        assert records_on_disk(folder_b) == before
        assert a.program.no_dialog() and b.program.no_dialog()


run(two_computers_synced)
