"""First start: no location file and no records. The welcome message, an empty topic
list, and the reminder to choose a data folder; the data folder line stays empty."""

from quenlark_e2e import LOCATION_REMINDER, WELCOME, run, topic_list


def first_start(desktop):
    program = desktop.start(desktop.folder("empty"))
    program.expect_message("Welcome!", WELCOME)
    program.expect_message("Attention!", LOCATION_REMINDER)
    window = program.main_window()
    assert topic_list(window).items() == []
    assert window.find("text", "Data folder").text == ""
    assert program.no_dialog()


run(first_start)
