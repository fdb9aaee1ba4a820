#include "store/RecordTable.h"

#include "platform/RunError.h"

namespace quenlark {

RecordTable::RecordTable() : m_names(Capacity), m_subjects(Capacity), m_bodies(Capacity) {}

void RecordTable::clear()
{
    ++m_generation;
    for (int i = 0; i < m_count; ++i) {
        m_names[i].clear();
        m_subjects[i].clear();
        m_bodies[i].clear();
    }
    m_count = 0;
}

void RecordTable::setRow(int row, const QString& fileName, const QString& subject, const QString& body)
{
    if (row < 0 || row >= Capacity)
        throw RunError(RunError::SubscriptOutOfRange,
                       QStringLiteral("Subscript out of range: the record table holds at most %1 records")
                           .arg(Capacity));
    ++m_generation;
    m_names[row] = fileName;
    m_subjects[row] = subject;
    m_bodies[row] = body;
    if (fileName.isEmpty()) {
        m_count = qMin(m_count, row);
    } else if (row == m_count) {
        while (m_count < Capacity && !m_names[m_count].isEmpty())
            ++m_count;
    }
}

} // namespace quenlark
