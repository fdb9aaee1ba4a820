"""Encrypt then exit with a password, and start again with it: while the program is away
no record is readable on disk; the next start asks for the password, shows no welcome
message and lists every record again, restored byte for byte."""

import os

from quenlark_e2e import files_in, read_bytes, run, topic, topic_list, write_record


def encrypt_and_restart(desktop):
    folder = desktop.folder("records")
    write_record(folder, "01010101001.ACC", "Bank", "PIN 1234")
    write_record(folder, "01010101002.ACP", "Diary", "Dear ~diary~\r\nline two")
    originals = {name: read_bytes(folder, name) for name in files_in(folder)}
    desktop.store_location(folder)
    program, window = desktop.start_past_welcome()

    window.find("push button", "Encrypt then exit").press()
    program.answer_input("We need a password...", "Open sesame", prompt="Please enter a password to use:",
                         masked=True)
    program.answer_input("Please confirm password...", "Open sesame", prompt="Please confirm your password:",
                         masked=True)
    program.expect_message("Attention!",
                           "The encryption process is now complete!  The program will now exit.  Click OK.")
    assert program.wait_exit() == 0

    assert files_in(folder) == ["01010101001.EACC", "01010101002.EACP"]
    for name in files_in(folder):
        content = read_bytes(folder, name)
        assert b"PIN 1234" not in content and b"Diary" not in content and b"Open sesame" not in content

    program = desktop.start()
    program.answer_input("Password needed.", "Open sesame", prompt="Please enter your password:", masked=True)
    window = program.main_window()
    topic_list(window).wait_items(
        [topic("Bank", "01010101001.ACC"), topic("Diary", "01010101002.ACP")])
    assert program.no_dialog(), "no welcome message after a password"
    assert files_in(folder) == sorted(originals)
    for name, content in originals.items():
        assert read_bytes(folder, name) == content, name
    assert not os.path.exists(os.path.join(folder, "thetempfilething.txt"))


run(encrypt_and_restart)
