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
    const bool paintNow = position == 0 || m_sincePaint.elapsed() >= 40;
    if (paintNow) {
        setValue(position);
        m_sincePaint.restart();
        return;
    }
    setUpdatesEnabled(false);
    setValue(position);
    setUpdatesEnabled(true);
}

} // namespace quenlark
