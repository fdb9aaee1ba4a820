"""Find below: a record opened from a search shows the term selected in its body and in
the find box; each press of "Find below->" selects the next occurrence; after the last
one a press finds nothing (it beeps and the selection stays), and the next press starts
again from the top."""

from quenlark_e2e import run, topic, topic_list, write_record


def find_below(desktop):
    folder = desktop.folder("records")
    write_record(folder, "01010101001.ACC", "Letters", "abcABCabc")
    desktop.store_location(folder)
    program, window = desktop.start_past_welcome()

    window.find("text", "Type words to search by: first term").type("ABC\n")
    topics = topic_list(window)
    topics.wait_items([topic("Letters", "01010101001.ACC")])
    topics.item(topic("Letters", "01010101001.ACC")).click()

    body = window.find("text", "Enter text below: body")
    body.wait_text("abcABCabc")
    assert window.find("text", "Find term").text == "ABC"
    assert body.selection() == (0, 3), "the first match is selected when the record opens"

    # Clicked with the mouse: each click is a press of its own, in order.
    find = window.find("push button", "Find below->")
    position = window.find("text", "Find position")  # hidden, but on the bus
    find.click()
    body.wait_selection((3, 6))
    find.click()
    body.wait_selection((6, 9))
    find.click()  # no further match: a beep, the position back to the top
    position.wait_text("0")
    assert body.selection() == (6, 9), "the last match stays selected"
    find.click()
    body.wait_selection((0, 3))
    find.click()
    body.wait_selection((3, 6))
    assert program.no_dialog()


run(find_below)
