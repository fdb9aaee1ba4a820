""""Search!" with two terms: And lists the records holding both, Or those holding
either; "Show all" lists every record again."""

from quenlark_e2e import run, topic, topic_list, write_record


def search_or(desktop):
    folder = desktop.folder("records")
    write_record(folder, "01010101001.ACC", "Pie", "apple and sugar")
    write_record(folder, "01010101002.ACC", "Cherry", "red")
    write_record(folder, "01010101003.ACC", "Jam", "SUGAR and plums")
    write_record(folder, "01010101004.ACC", "Bread", "flour")
    desktop.store_location(folder)
    program, window = desktop.start_past_welcome()
    topics = topic_list(window)
    everything = [topic("Bread", "01010101004.ACC"), topic("Cherry", "01010101002.ACC"),
                  topic("Jam", "01010101003.ACC"), topic("Pie", "01010101001.ACC")]
    topics.wait_items(everything)

    window.find("text", "Type words to search by: first term").type("apple")
    window.find("text", "Type words to search by: second term").type("Plums")
    assert window.find("radio button", "And").checked
    window.find("push button", "Search!").press()
    topics.wait_items([])

    window.find("radio button", "Or").act("Toggle")
    window.find("push button", "Search!").press()
    topics.wait_items([topic("Jam", "01010101003.ACC"), topic("Pie", "01010101001.ACC")])

    window.find("push button", "Show all").press()
    topics.wait_items(everything)
    assert program.no_dialog()


run(search_or)
