#pragma once

#include <QPointer>
#include <QWidget>

namespace quenlark {

// Shows the hourglass on a window for as long as it lives and restores the default
// pointer on every way out, exceptions included.
class BusyPointer
{
public:
    explicit BusyPointer(QWidget* window);
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

    // Restores the default pointer now.
    void release();

private:
    QPointer<QWidget> m_window;
};

} // namespace quenlark
