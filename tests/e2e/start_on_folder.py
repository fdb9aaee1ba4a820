"""Start on a folder of records named in the location file: every record is listed, in
order of subject whatever the letter case, as subject, blanks and its record number."""

from quenlark_e2e import data_folder_path, run, topic, topic_list, write_record


def start_on_folder(desktop):
    folder = desktop.folder("records")
    write_record(folder, "09132301855.ACC", "pears", "green")
    write_record(folder, "09132301856.ACP", "Apples", "red")
    write_record(folder, "01010101000.ACC", "Say ~hello~", "quoted")
    write_record(folder, "01010101001.ACC", "banana", "yellow")
    desktop.store_location(folder)

    program, window = desktop.start_past_welcome()
    assert program.no_dialog(), "a folder is set: no reminder"
    assert topic_list(window).items() == [
        topic("Apples", "09132301856.ACP"),
        topic("banana", "01010101001.ACC"),
        topic("pears", "09132301855.ACC"),
        topic('Say "hello"', "01010101000.ACC"),
    ]
    assert window.find("text", "Data folder").text == data_folder_path(folder)


run(start_on_folder)
