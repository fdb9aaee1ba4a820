"""Delete the shown record: its file is gone, the fields are emptied and the list shows
every remaining record, also after a search had narrowed it; with nothing shown, Delete
Topic says there is nothing to delete."""

from quenlark_e2e import files_in, run, topic, topic_list, write_record


def delete_record(desktop):
    folder = desktop.folder("records")
    write_record(folder, "01010101001.ACC", "Keep me", "stays")
    write_record(folder, "01010101002.ACP", "Drop me", "goes")
    write_record(folder, "01010101003.ACC", "Keep me too", "stays")
    desktop.store_location(folder)
    program, window = desktop.start_past_welcome()

    window.find("text", "Type words to search by: first term").type("drop\n")
    topics = topic_list(window)
    topics.wait_items([topic("Drop me", "01010101002.ACP")])
    topics.item(topic("Drop me", "01010101002.ACP")).click()
    number = window.find("text", "Record Number:")
    number.wait_text("01010101002.ACP")

    window.find("push button", "Delete Topic").press()
    number.wait_text("")
    assert files_in(folder) == ["01010101001.ACC", "01010101003.ACC"]
    topics.wait_items([topic("Keep me", "01010101001.ACC"), topic("Keep me too", "01010101003.ACC")])
    assert window.find("text", "Enter text below: subject").text == ""
    assert window.find("text", "Enter text below: body").text == ""

    window.find("push button", "Delete Topic").press()
    program.expect_message("Attention!", "There is nothing to delete!")
    assert files_in(folder) == ["01010101001.ACC", "01010101003.ACC"]


run(delete_record)
