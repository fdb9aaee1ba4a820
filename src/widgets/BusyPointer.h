#pragma once

#include "base/KeepAlive.h"

#include <QPointer>
#include <QWidget>

namespace quenlark {

// Shows the hourglass on a window for as long as it lives and restores the default
// pointer on every way out, exceptions included. While it lives the work keeps the
// windows painted (see KeepAlive.h), without handling any input.
class BusyPointer
{
public:
    explicit BusyPointer(QWidget* window);
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

    // Restores the default pointer now.
    void release();

    // Installs the repaint hook of the windows (once per program).
    static void installRepaintHook();

private:
    QPointer<QWidget> m_window;
    KeepAliveScope m_alive;
};

} // namespace quenlark
