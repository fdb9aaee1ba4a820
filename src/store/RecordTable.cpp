#include "store/RecordTable.h"

#include "platform/RunError.h"
#include "platform/Text8Bit.h"
#include "search/FoldedText.h"

namespace quenlark {

CompactText CompactText::fromText(const QString& text)
{
    CompactText out;
    QByteArray narrow;
    if (encodeWindows1252(text, narrow))
        out.m_narrow = std::move(narrow);
    else
        out.m_wide = text;
    return out;
}

CompactText CompactText::fromWindows1252(QByteArray bytes)
{
    CompactText out;
    out.m_narrow = std::move(bytes);
    return out;
}

QString CompactText::text() const
{
    if (!m_wide.isEmpty())
        return m_wide;
    return decodeWindows1252(m_narrow);
}

QByteArray searchableOf(const QString& storedSubject, const QString& storedBody)
{
    QByteArray out;
    appendSearchable(out, storedSubject, storedBody);
    out.squeeze();
    return out;
}

RecordTable::RecordTable() : m_rows(Capacity) {}

void RecordTable::clear()
{
    ++m_generation;
    for (int i = 0; i < m_count; ++i)
        m_rows[std::size_t(i)] = TableRecord();
    m_count = 0;
    m_sourceFolder.clear();
}

void RecordTable::setRow(int row, const QString& fileName, const QString& subject, const QString& body)
{
    setRecord(row, TableRecord{fileName, CompactText::fromText(subject), CompactText::fromText(body),
                               searchableOf(subject, body), FileStamp()});
}

void RecordTable::setRecord(int row, TableRecord record)
{
    if (row < 0 || row >= Capacity)
        throw RunError(RunError::SubscriptOutOfRange,
                       QStringLiteral("Subscript out of range: the record table holds at most %1 records").arg(Capacity));
    ++m_generation;
    const bool empty = record.fileName.isEmpty();
    m_rows[std::size_t(row)] = std::move(record);
    if (empty) {
        m_count = qMin(m_count, row);
    } else if (row == m_count) {
        while (m_count < Capacity && !m_rows[std::size_t(m_count)].fileName.isEmpty())
            ++m_count;
    }
}

void RecordTable::replaceAll(std::vector<TableRecord> records)
{
    ++m_generation;
    const int rows = int(records.size());
    for (int i = 0; i < rows && i < Capacity; ++i)
        m_rows[std::size_t(i)] = std::move(records[std::size_t(i)]);
    for (int i = rows; i < m_count; ++i)
        m_rows[std::size_t(i)] = TableRecord();
    m_count = 0;
    while (m_count < Capacity && !m_rows[std::size_t(m_count)].fileName.isEmpty())
        ++m_count;
}

} // namespace quenlark
