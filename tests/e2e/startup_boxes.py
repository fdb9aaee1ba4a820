"""The start-up's boxes under a real window manager (openbox): the password prompt, the
message that a password opens nothing, and the prompt again each stand above the splash
window, which does not ask to stay on top, and each is the active window, so the user
sees what is typed into. Screenshots of the screen at each box are kept in
$QUENLARK_SCREENSHOT_DIR."""

from quenlark_e2e import files_in, run, topic, topic_list, write_record
from atspi_tree import until
from x_windows import active_title, screenshot, stacking_titles, start_window_manager, states

SPLASH = "Quenlark Information Manager"
NONE_OPENED = ("This password opens none of the encrypted records in the data folder (2 still locked).  Check the "
               "Caps Lock key and type the password again, or click Cancel in the password box to go on without "
               "them; they stay encrypted and unchanged.")


def on_top(box_title, shot):
    """Waits until the box is the active window, then checks that the window manager
    stacks it above the splash window."""
    until(lambda: active_title() == box_title, "%r to be the active window" % box_title)
    stack = stacking_titles()
    assert SPLASH in stack, "the splash window is up behind %r: %r" % (box_title, stack)
    assert stack[-1] == box_title, "%r is not on top: %r" % (box_title, stack)
    assert "_NET_WM_STATE_ABOVE" not in states(SPLASH), "the splash window asks to stay on top"
    screenshot(shot)


def startup_boxes(desktop):
    start_window_manager(desktop)
    folder = desktop.folder("records")
    write_record(folder, "01010101001.ACC", "Bank", "PIN 1234")
    write_record(folder, "01010101002.ACP", "Diary", "Dear diary")
    desktop.store_location(folder)
    program, window = desktop.start_past_welcome()
    window.find("push button", "Encrypt then exit").press()
    program.answer_input("We need a password...", "Open sesame", masked=True)
    program.answer_input("Please confirm password...", "Open sesame", masked=True)
    program.expect_message("Attention!",
                           "The encryption process is now complete!  The program will now exit.  Click OK.")
    assert program.wait_exit() == 0
    assert files_in(folder) == ["01010101001.EACC", "01010101002.EACP"]

    program = desktop.start()
    program.dialog("Password needed.", "dialog")
    on_top("Password needed.", "startup-password-prompt")
    program.answer_input("Password needed.", "open sesame", masked=True)

    box = program.dialog("Attention!", "alert")
    on_top("Attention!", "startup-password-opens-nothing")
    assert box.message() == NONE_OPENED, box.message()
    box.answer("OK")
    until(box.gone, "the message to close")

    program.dialog("Password needed.", "dialog")
    on_top("Password needed.", "startup-password-again")
    program.answer_input("Password needed.", "Open sesame", masked=True)
    window = program.main_window()
    topic_list(window).wait_items(
        [topic("Bank", "01010101001.ACC"), topic("Diary", "01010101002.ACP")])
    assert program.no_dialog()
    assert files_in(folder) == ["01010101001.ACC", "01010101002.ACP"]


run(startup_boxes)
