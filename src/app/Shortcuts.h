#pragma once

class QWidget;

namespace quenlark {

// The main window's keyboard shortcuts, none of which changes a caption: Ctrl+S saves
// the record, Ctrl+P prints it, Ctrl+F goes to the first search box, F3 finds below. No
// single key deletes a record. The controls are found by their names.
void installMainShortcuts(QWidget* mainWindow);

} // namespace quenlark
