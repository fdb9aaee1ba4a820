"""Type a new record and save it: the file on disk holds the quoted subject and body with
CR LF, double quotes stored as "~", and is named by its new record number."""

import re

from quenlark_e2e import files_in, read_bytes, run, topic, topic_list


def save_new_record(desktop):
    folder = desktop.folder("records")
    desktop.store_location(folder)
    program, window = desktop.start_past_welcome()

    window.find("text", "Enter text below: subject").type('Car "red"')
    window.find("text", "Enter text below: body").type('Blue\nFast and "new"')
    window.find("push button", "Save Record").press()

    name = window.find("text", "Record Number:").wait_text(lambda t: re.fullmatch(r"\d{11}\.ACC", t))
    assert files_in(folder) == [name]
    assert read_bytes(folder, name) == b'"Car ~red~"\r\n"Blue\r\nFast and ~new~"\r\n'
    topic_list(window).wait_items([topic('Car "red"', name)])
    assert window.find("text", "Enter text below: subject").text == 'Car "red"', "the box keeps what was typed"
    assert program.no_dialog()


run(save_new_record)
