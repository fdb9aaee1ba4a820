#pragma once

namespace quenlark {

struct MainContext;

// The start-up sequence, run when the main window loads: finds the data folder through
// the location file, lets encrypted records be restored, reads every record into the
// table and the topic list, and reminds the user to choose a data folder when none is
// set. Shows the splash window while it works.
void runStartup(MainContext& m);

// "Exit": ends the program at once; nothing is saved or encrypted.
void ExitProgram(MainContext& m);

} // namespace quenlark
