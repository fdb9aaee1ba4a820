/*
 * Shows a RunError's text in an OK box titled "Attention!", and restores a window's default
 * pointer.
 */
#include "widgets/ErrorMessage.h"

#include "widgets/Dialogs.h"

#include <QWidget>

namespace quenlark {

void showErrorMessage(Dialogs& dialogs, QWidget* owner, const RunError& error)
{
    dialogs.message(owner, error.messageText(), QStringLiteral("Attention!"));
}

void resetPointer(QWidget* window)
{
    if (window)
        window->unsetCursor();
}

} // namespace quenlark
