/*
 * Opens the instructions window. It is made on the first call only; later calls reuse that same
 * window and bring it to the front.
 */
#include "instructions/InstructionsCommands.h"

#include "widgets/MainContext.h"
#include "instructions/InstructionsWindow.h"

namespace quenlark {

void openInstructions(MainContext& m)
{
    if (!m.instructionsWindow)
        m.instructionsWindow = new InstructionsWindow(m.ui.mainWindow);
    m.instructionsWindow->showInFront();
}

} // namespace quenlark
