#pragma once

#include <QString>

class QWidget;

namespace quenlark {

class Dialogs;
class RunError;

// The ErrorMessage: "Error : " number " - " description, title "Attention!", OK.
void showErrorMessage(Dialogs& dialogs, QWidget* owner, const RunError& error);

// Runs a command handler's body under its error trap: on a RunError the window's
// pointer goes back to the default and the ErrorMessage is shown. Returns false when
// the body failed.
template <typename Body> bool runTrapped(Dialogs& dialogs, QWidget* owner, Body&& body);

void resetPointer(QWidget* window);

} // namespace quenlark

#include "base/RunError.h"

namespace quenlark {

template <typename Body> bool runTrapped(Dialogs& dialogs, QWidget* owner, Body&& body)
{
    try {
        body();
        return true;
    } catch (const RunError& error) {
        resetPointer(owner);
        showErrorMessage(dialogs, owner, error);
        return false;
    }
}

} // namespace quenlark
