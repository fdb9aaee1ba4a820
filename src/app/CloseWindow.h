#pragma once

namespace quenlark {

struct MainContext;

// Whether the subject or body on screen differs from the record they were shown from
// (from empty boxes when no record is shown).
bool recordOnScreenUnsaved(const MainContext& m);

// Run when the main window is asked to close (its frame's close button, Alt+F4, the
// window system): with unsaved text on screen, asks Save / Discard / Cancel. Save does
// what "Save Record" does; the window may close only when that left nothing unsaved.
// True when the window may close. "Exit" does not come here: it ends at once.
bool mayCloseMainWindow(MainContext& m);

} // namespace quenlark
