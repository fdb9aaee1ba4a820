"""The data location window stores a folder: it opens on the folder the program was
started in; a double click on a subfolder in the folder list makes it the chosen path;
"Accept Location" shows it in the main window and writes it to the location file; the
next start, from anywhere, works in that folder."""

import os

from quenlark_e2e import MAIN_TITLE, data_folder_path, read_bytes, run, topic, topic_list, until, write_record

LOCATION_TITLE = "Choose a location to save/read data from:"


def data_location(desktop):
    start = desktop.folder("start")
    notes = os.path.join(start, "notes")
    os.mkdir(notes)
    write_record(notes, "01010101001.ACC", "Shopping", "milk")
    program, window = desktop.start_past_welcome(working_folder=start, reminder=True)

    window.find("push button", "Data Location").press()
    location = program.window(LOCATION_TITLE)
    until(lambda: MAIN_TITLE not in [w.name for w in program.windows()], "the main window to be hidden")
    chosen = location.find("text", "Chosen Path:")
    assert chosen.text == data_folder_path(start)
    location.find("tree", "Folder").cell("notes").double_click()
    chosen.wait_text(data_folder_path(notes))

    location.find("push button", "Accept Location").press()
    program.expect_message("Attention!", "Location saved! - Click OK.  Next, exit the program and re-enter it.")
    window = program.main_window()
    assert window.find("text", "Data folder").text == data_folder_path(notes)
    assert read_bytes(desktop.location_file) == b'"' + data_folder_path(notes).encode() + b'"\r\n'

    window.find("push button", "Exit").press()
    assert program.wait_exit() == 0

    program, window = desktop.start_past_welcome(working_folder=desktop.folder("elsewhere"))
    assert program.no_dialog(), "a folder is set: no reminder"
    assert window.find("text", "Data folder").text == data_folder_path(notes)
    topic_list(window).wait_items([topic("Shopping", "01010101001.ACC")])


run(data_location)
