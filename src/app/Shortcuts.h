#pragma once

namespace quenlark {

struct MainControls;

// The main window's keyboard shortcuts, none of which changes a caption: Ctrl+S saves
// the record, Ctrl+P prints it, Ctrl+F goes to the first search box, F3 finds below. No
// single key deletes a record.
void installMainShortcuts(const MainControls& ui);

} // namespace quenlark
