"""The copy window copies the flagged records to a new folder: "Make Folder" creates it
inside the chosen folder, "<-Set Path" beside "To:" takes it, only "Copy flagged items"
stays ticked; after the warning about the destination, only the flagged record files
arrive, byte for byte, and the main window comes back."""

import os

from quenlark_e2e import MAIN_TITLE, data_folder_path, files_in, read_bytes, run, until, write_record

COPY_TITLE = "Copy your data files - choose folders to copy data to and from."


def copy_flagged(desktop):
    folder = desktop.folder("records")
    write_record(folder, "01010101001.ACP", "Secret", "one")
    write_record(folder, "01010101002.ACC", "Public", "two")
    write_record(folder, "01010101003.ACP", "Private", "three")
    with open(os.path.join(folder, "notes.txt"), "wb") as f:
        f.write(b"not a record")
    desktop.store_location(folder)
    program, window = desktop.start_past_welcome()

    window.find("push button", "Copy Data").press()
    copy = program.window(COPY_TITLE)
    until(lambda: MAIN_TITLE not in [w.name for w in program.windows()], "the main window to be hidden")
    assert copy.find("text", "From").text == data_folder_path(folder)
    assert copy.find("text", "To:").text == ""
    for option in ("Copy flagged items", "Copy unflagged items", "Delete files in destination folder before copy"):
        assert copy.find("check box", option).checked, option

    copy.find("push button", "Make Folder").press()
    program.answer_input("Folder name needed", "backup", prompt="Please enter the folder name to create:")
    backup = os.path.join(folder, "backup")
    until(lambda: os.path.isdir(backup), "the folder to be made")
    copy.find("text", "Choose a path below:").wait_text(data_folder_path(backup))
    copy.find("push button", "<-Set Path (To)").press()
    copy.find("text", "To:").wait_text(data_folder_path(backup))

    unflagged = copy.find("check box", "Copy unflagged items")
    unflagged.act("Toggle")
    until(lambda: not unflagged.checked, "the unflagged option to be cleared")
    copy.find("push button", "Start Copy").press()
    program.expect_message("Are you absolutely sure?",
                           "**WARNING** - You will be deleting all files in " + data_folder_path(backup)
                           + " before you start copying files.  Are you sure?", answer="Yes")
    program.expect_message("Attention", "Backup complete!")
    assert files_in(backup) == ["01010101001.ACP", "01010101003.ACP"]
    for name in files_in(backup):
        assert read_bytes(backup, name) == read_bytes(folder, name)
    assert program.no_dialog(), "no reminder: the copy went elsewhere than the data folder"

    copy.find("push button", "Cancel/Go back to main program").press()
    program.main_window()
    until(lambda: COPY_TITLE not in [w.name for w in program.windows()], "the copy window to be hidden")


run(copy_flagged)
