#pragma once

#include <QDateTime>

namespace quenlark {

// Where record numbers read the time from; tests fix the second with their own clock.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock final : public Clock
{
public:
    explicit FixedClock(QDateTime t) : m_time(std::move(t)) {}
    QDateTime now() const override { return m_time; }
    void set(const QDateTime& t) { m_time = t; }

private:
    QDateTime m_time;
};

} // namespace quenlark
