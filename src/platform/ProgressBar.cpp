#include "platform/ProgressBar.h"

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
    if (position == 0 || m_sincePaint.elapsed() >= 40) {
        const bool barChanges = QProgressBar::value() != position;
        setValue(position);
        m_sincePaint.restart();
        if (!barChanges && previous != position)
            Q_EMIT valueChanged(position);
        return;
    }
    // Between paints the position is only announced: QProgressBar::setValue measures
    // its style on every call, which costs more than a search's work for one record.
    if (previous != position)
        Q_EMIT valueChanged(position);
}

} // namespace quenlark
