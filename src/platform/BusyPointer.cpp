/*
 * Sets the wait cursor on a window while alive; release unsets it once, and the destructor calls
 * release.
 */
#include "platform/BusyPointer.h"

namespace quenlark {

BusyPointer::BusyPointer(QWidget* window) : m_window(window)
{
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

} // namespace quenlark
