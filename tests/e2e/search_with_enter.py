"""Enter in the first search box searches the record files on disk: a record written
after the start is found too, the box keeps the term without the line break, and the
list shows the matches in order of subject."""

from quenlark_e2e import run, topic, topic_list, write_record


def search_with_enter(desktop):
    folder = desktop.folder("records")
    write_record(folder, "01010101001.ACC", "Pie", "made of APPLES")
    write_record(folder, "01010101002.ACC", "Cherry", "red")
    write_record(folder, "01010101003.ACP", "apple tree", "in the garden")
    desktop.store_location(folder)
    program, window = desktop.start_past_welcome()
    write_record(folder, "01010101004.ACC", "Cider", "from an Apple")

    first = window.find("text", "Type words to search by: first term")
    first.type("apple\n")

    topics = topic_list(window)
    topics.wait_items([topic("apple tree", "01010101003.ACP"), topic("Cider", "01010101004.ACC"),
                       topic("Pie", "01010101001.ACC")])
    assert first.text == "apple"
    assert program.no_dialog()


run(search_with_enter)
