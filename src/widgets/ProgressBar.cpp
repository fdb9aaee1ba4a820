#include "widgets/ProgressBar.h"

#include "base/KeepAlive.h"

#include <QSignalBlocker>

namespace quenlark {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, Full);
    setValue(0);
    setTextVisible(false);
    m_sincePaint.start();
}

void ProgressBar::setPosition(int position)
{
    const int previous = m_position;
    m_position = position;
    // QProgressBar::setValue measures its style on every call, which costs more than a
    // search's work for one record, so it is called only to paint; every change of the
    // position is announced here, painted or not.
    if (position == 0 || m_sincePaint.elapsed() >= 40) {
        const QSignalBlocker quiet(this);
        setValue(position);
        m_sincePaint.restart();
    }
    if (previous != position)
        Q_EMIT valueChanged(position);
    keepAlive();
}

} // namespace quenlark
