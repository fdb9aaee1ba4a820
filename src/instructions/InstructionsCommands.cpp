#include "instructions/InstructionsCommands.h"

#include "app/MainContext.h"
#include "instructions/InstructionsWindow.h"

namespace quenlark {

void openInstructions(MainContext& m)
{
    auto* window = m.ui.Form1->findChild<InstructionsWindow*>(QStringLiteral("Form2"), Qt::FindDirectChildrenOnly);
    if (!window)
        window = new InstructionsWindow(m.ui.Form1);
    window->showInFront();
}

} // namespace quenlark
