"""First start: no location file and no records. The welcome message, an empty topic
list, and the reminder to choose a data folder; the data folder line shows the folder the
program started in, where records go until one is chosen."""

from quenlark_e2e import LOCATION_REMINDER, WELCOME, data_folder_path, run, topic_list


def first_start(desktop):
    empty = desktop.folder("empty")
    program = desktop.start(empty)
    program.expect_message("Welcome!", WELCOME)
    program.expect_message("Attention!", LOCATION_REMINDER)
    window = program.main_window()
    assert topic_list(window).items() == []
    assert window.find("text", "Data folder").text == data_folder_path(empty)
    assert program.no_dialog()


run(first_start)
