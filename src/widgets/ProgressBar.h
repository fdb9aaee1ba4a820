#pragma once

#include <QElapsedTimer>
#include <QProgressBar>

namespace quenlark {

// The progress indicator: positions 0 to 200. Long commands set it once per record;
// painting every one of tens of thousands of positions would cost more than the work
// itself, so the bar is painted at most every few tens of milliseconds while a command
// runs. Every position is still announced by valueChanged(), and value() through this
// class gives the position last set.
class ProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    static constexpr int Full = 200;
    explicit ProgressBar(QWidget* parent = nullptr);
    void setPosition(int position);
    int value() const { return m_position; }

private:
    QElapsedTimer m_sincePaint;
    int m_position = 0;
};

// The progress counter of a long command: climbs by one per record and starts again at
// 1 after 200.
class ProgressCounter
{
public:
    explicit ProgressCounter(ProgressBar* bar) : m_bar(bar) {}
    void step()
    {
        if (++m_count > ProgressBar::Full)
            m_count = 1;
        m_bar->setPosition(m_count);
    }

private:
    ProgressBar* m_bar;
    int m_count = 0;
};

} // namespace quenlark
