"""Two copies of the program on one data folder, as two machines on a synchronised
folder would be: a record saved in one is listed by the other's "Show all" and found by
its "Search!" without a restart."""

import re

from quenlark_e2e import run, topic, topic_list, write_record


def two_copies_one_folder(desktop):
    folder = desktop.folder("records")
    write_record(folder, "01010101001.ACC", "Pie", "apple and sugar")
    write_record(folder, "01010101002.ACC", "Bread", "flour")
    desktop.store_location(folder)
    before = [topic("Bread", "01010101002.ACC"), topic("Pie", "01010101001.ACC")]

    first, first_window = desktop.start_past_welcome()
    first_topics = topic_list(first_window)
    first_topics.wait_items(before)
    # Typed while the first window is the only one on the screen; the second one will
    # cover it, so the first is afterwards driven by its accessible actions alone.
    first_window.find("text", "Type words to search by: first term").type("apple")
    first_window.find("push button", "Search!").press()
    first_topics.wait_items([topic("Pie", "01010101001.ACC")])

    second, second_window = desktop.start_past_welcome()
    topic_list(second_window).wait_items(before)
    second_window.find("text", "Enter text below: subject").type("Crumble")
    second_window.find("text", "Enter text below: body").type("apple and oats")
    second_window.find("push button", "Save Record").press()
    name = second_window.find("text", "Record Number:").wait_text(lambda t: re.fullmatch(r"\d{11}\.ACC", t))
    everything = sorted(before + [topic("Crumble", name)], key=str.lower)

    # The first copy's search result is left as it was.
    first_window.find("push button", "Search!").press()
    first_topics.wait_items([topic("Crumble", name), topic("Pie", "01010101001.ACC")])
    first_window.find("push button", "Show all").press()
    first_topics.wait_items(everything)
    assert first.no_dialog() and second.no_dialog()


run(two_copies_one_folder)
