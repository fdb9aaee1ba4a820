#include "instructions/InstructionsCommands.h"

#include "widgets/MainContext.h"
#include "instructions/InstructionsWindow.h"

namespace quenlark {

void openInstructions(MainContext& m)
{
    auto* window = m.ui.mainWindow->findChild<InstructionsWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!window)
        window = new InstructionsWindow(m.ui.mainWindow);
    window->showInFront();
}

} // namespace quenlark
