#include "widgets/BusyPointer.h"

#include <QApplication>
#include <QEvent>

namespace quenlark {

namespace {

// Paints what is waiting to be painted (a progress bar that moved, a box that was just
// written) and, now and then, every visible window whole, so that a window uncovered
// while the work runs does not stay blank. Only paint requests are delivered: input,
// timers and other posted events wait until the work is over.
void repaintWindows(bool whole)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    if (!whole)
        return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            w->repaint();
    }
}

} // namespace

BusyPointer::BusyPointer(QWidget* window) : m_window(window)
{
    installRepaintHook();
    if (m_window)
        m_window->setCursor(Qt::WaitCursor);
}

BusyPointer::~BusyPointer()
{
    release();
}

void BusyPointer::release()
{
    if (m_window)
        m_window->unsetCursor();
    m_window = nullptr;
}

void BusyPointer::installRepaintHook()
{
    static const bool installed = [] {
        setKeepAliveHook(&repaintWindows);
        return true;
    }();
    (void)installed;
}

} // namespace quenlark
