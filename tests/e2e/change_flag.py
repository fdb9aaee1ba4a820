"""View a record by clicking its topic, flag it and save it again: the record keeps its
number, its file is renamed from .ACC to .ACP with the same content."""

from quenlark_e2e import files_in, read_bytes, record_bytes, run, topic, topic_list, write_record


def change_flag(desktop):
    folder = desktop.folder("records")
    write_record(folder, "09132301855.ACC", "Car ~red~", "Blue\r\nFast")
    write_record(folder, "09132301900.ACC", "Boat", "White")
    desktop.store_location(folder)
    program, window = desktop.start_past_welcome()

    topics = topic_list(window)
    topics.item(topic('Car "red"', "09132301855.ACC")).click()
    window.find("text", "Record Number:").wait_text("09132301855.ACC")
    assert window.find("text", "Enter text below: subject").text == 'Car "red"'
    assert window.find("text", "Enter text below: body").text == "Blue\nFast"
    flag = window.find("check box", "Flag? Check=Yes")
    assert not flag.checked

    flag.act("Toggle")
    window.find("push button", "Save Record").press()
    program.expect_message("Modify existing record?!",
                           "Answer Yes to modify the existing record or No to create a new record.", answer="Yes")

    window.find("text", "Record Number:").wait_text("09132301855.ACP")
    assert files_in(folder) == ["09132301855.ACP", "09132301900.ACC"]
    assert read_bytes(folder, "09132301855.ACP") == record_bytes("Car ~red~", "Blue\r\nFast")
    topics.wait_items([topic("Boat", "09132301900.ACC"), topic('Car "red"', "09132301855.ACP")])


run(change_flag)
