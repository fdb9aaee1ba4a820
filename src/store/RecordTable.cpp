/*
 * Keeps the record table: a fixed block of Capacity rows filled from row 0, whose count ends at
 * the first empty file name, with a generation counter that rises on every change. The topic order
 * of the filled rows, and each row's rank in it, are cached against that generation. topicOrder
 * sorts only when the table changed since it last sorted, and topicLines reuses the ranks to put
 * each entry in its place. replaceAll can keep the cached order current through followTopicOrder,
 * which renumbers kept rows and inserts new ones, instead of leaving a full sort to the next
 * topicOrder call.
 */
#include "store/RecordTable.h"

#include "base/RunError.h"
#include "text/TopicLine.h"

#include <algorithm>
#include <vector>

namespace quenlark {

TableRecord TableRecord::fromTexts(const QString& fileName, const QString& subject, const QString& body)
{
    TableRecord r;
    // Assigning through the base reference copies only the FoldedRecord part, so the new record
    // keeps its default stamp, which is not known.
    static_cast<FoldedRecord&>(r) = FoldedRecord::fromTexts(subject, body);
    r.fileName = fileName;
    return r;
}

bool TableRecord::fromCodedFields(TableRecord& out, const QString& fileName, QByteArrayView subject,
                                  QByteArrayView body, Coding coding)
{
    if (!FoldedRecord::fromCodedFields(out, subject, body, coding))
        return false;
    // The name and a stamp not yet known are set only on success.
    out.fileName = fileName;
    out.stamp = FileStamp();
    return true;
}

RecordTable::RecordTable() : m_rows(Capacity) {}

void RecordTable::clear()
{
    ++m_generation;
    // Only the counted rows are emptied; this loop leaves any row at or past m_count as it is.
    for (int i = 0; i < m_count; ++i)
        m_rows[std::size_t(i)] = TableRecord();
    m_count = 0;
    m_sourceFolder.clear();
}

void RecordTable::setRow(int row, const QString& fileName, const QString& subject, const QString& body)
{
    // When all three texts are empty the row gets a default record, whose empty file name makes it
    // an empty row.
    setRecord(row, fileName.isEmpty() && subject.isEmpty() && body.isEmpty()
                       ? TableRecord()
                       : TableRecord::fromTexts(fileName, subject, body));
}

void RecordTable::setRecord(int row, TableRecord record)
{
    if (row < 0 || row >= Capacity)
        throw RunError(RunError::SubscriptOutOfRange,
                       QStringLiteral("Subscript out of range: the record table holds at most %1 records")
                           .arg(Capacity));
    ++m_generation;
    const bool empty = record.fileName.isEmpty();
    m_rows[std::size_t(row)] = std::move(record);
    // An empty record ends the rows there: with count 10, emptying row 4 makes the count 4, and
    // rows 5 to 9 are no longer counted. Filling the row at the count instead extends the count
    // over rows already filled behind it: with rows 0 to 3 and 5 to 6 filled and count 4, filling
    // row 4 gives 7.
    if (empty) {
        m_count = qMin(m_count, row);
    } else if (row == m_count) {
        while (m_count < Capacity && !m_rows[std::size_t(m_count)].fileName.isEmpty())
            ++m_count;
    }
}

void RecordTable::replaceAll(std::vector<TableRecord> records, const std::vector<int>& unchangedFrom)
{
    // This is read before the generation rises, since afterwards the cached order could no longer
    // match.
    const bool orderWasCurrent = m_topicOrderGeneration == m_generation;
    const int oldCount = m_count;
    ++m_generation;
    const int rows = int(records.size());
    for (int i = 0; i < rows && i < Capacity; ++i)
        m_rows[std::size_t(i)] = std::move(records[std::size_t(i)]);
    // Rows past the new records but below the old count are emptied, so that the recount stops at
    // the new end.
    for (int i = rows; i < m_count; ++i)
        m_rows[std::size_t(i)] = TableRecord();
    m_count = 0;
    while (m_count < Capacity && !m_rows[std::size_t(m_count)].fileName.isEmpty())
        ++m_count;
    // The order is kept only when every new row was counted, one unchangedFrom entry came per row,
    // and followTopicOrder could adjust it. Otherwise its generation stays behind, and the next
    // topicOrder call sorts afresh.
    if (orderWasCurrent && m_count == rows && unchangedFrom.size() == std::size_t(rows) &&
        followTopicOrder(unchangedFrom, oldCount))
        m_topicOrderGeneration = m_generation;
}

QString RecordTable::topicLine(int row) const
{
    QString line;
    appendTopicLine(row, line);
    return line;
}

// As TopicLine(subject(row), fileName(row)), appended in one piece: the subject is
// decoded straight into the text.
void RecordTable::appendTopicLine(int row, QString& text) const
{
    const TableRecord& r = m_rows[std::size_t(row)];
    const QString& gap = topicGap();
    r.appendShownSubject(text, gap.size() + r.fileName.size());
    text += gap;
    text += r.fileName;
}

const std::vector<int>& RecordTable::topicOrder() const
{
    if (m_topicOrderGeneration == m_generation)
        return m_topicOrder;
    // Each row's case-folded key, made once, all in one block of text; entries whose
    // keys are equal (they differ in letter case only) are told apart by their text,
    // made again for those few comparisons.
    QString keys;
    std::vector<TopicLines::Place> places(static_cast<std::size_t>(m_count));
    bool keyed = true;
    QString line;
    for (int row = 0; row < m_count && keyed; ++row) {
        line.clear();
        appendTopicLine(row, line);
        const qsizetype start = keys.size();
        // Growing at least twice over keeps the many appends from reallocating the key block each
        // time.
        if (keys.capacity() < start + line.size())
            keys.reserve(qMax(2 * keys.capacity(), start + line.size()));
        keys.resize(start + line.size());
        // topicSortKey writes a key exactly as long as the line; false ends this loop and switches
        // to comparing whole texts.
        keyed = topicSortKey(QStringView(line), reinterpret_cast<char16_t*>(keys.data()) + start);
        places[std::size_t(row)] = {start, line.size()};
    }
    m_topicOrder.resize(std::size_t(m_count));
    for (int row = 0; row < m_count; ++row)
        m_topicOrder[std::size_t(row)] = row;
    if (keyed) {
        std::sort(m_topicOrder.begin(), m_topicOrder.end(), [&](int a, int b) {
            const TopicLines::Place& pa = places[std::size_t(a)];
            const TopicLines::Place& pb = places[std::size_t(b)];
            const QStringView ka = QStringView(keys).mid(pa.start, pa.length);
            const QStringView kb = QStringView(keys).mid(pb.start, pb.length);
            if (ka != kb)
                return ka.compare(kb, Qt::CaseSensitive) < 0;
            return topicLine(a) < topicLine(b);
        });
    } else {
        // A text with a surrogate folds with its neighbour: compared as texts.
        keys.clear();
        TopicLines lines;
        QString& text = lines.text();
        for (int row = 0; row < m_count; ++row) {
            const qsizetype start = text.size();
            appendTopicLine(row, text);
            places[std::size_t(row)] = {start, text.size() - start};
        }
        lines.setPlaces(std::move(places));
        std::sort(m_topicOrder.begin(), m_topicOrder.end(),
                  [&](int a, int b) { return topicLessThan(lines.at(a), lines.at(b)); });
    }
    m_topicOrderGeneration = m_generation;
    return m_topicOrder;
}

TopicLines RecordTable::topicLines(const std::vector<char>* listed) const
{
    const std::vector<int>& order = topicOrder();
    // Ranks are rebuilt from the order after a change: the order 2, 0, 1 gives row 2 rank 0, row 0
    // rank 1 and row 1 rank 2.
    if (m_topicRankGeneration != m_generation) {
        m_topicRank.resize(order.size());
        for (std::size_t place = 0; place < order.size(); ++place)
            m_topicRank[std::size_t(order[place])] = int(place);
        m_topicRankGeneration = m_generation;
    }
    // The rows are visited in the order they lie in memory, each entry's text appended
    // and its place in the list noted; then the places are read in list order.
    TopicLines lines;
    QString& text = lines.text();
    std::vector<TopicLines::Place> places(order.size());
    qsizetype entries = 0;
    for (int row = 0; row < m_count; ++row) {
        if (listed && !(*listed)[std::size_t(row)])
            continue;
        const qsizetype start = text.size();
        appendTopicLine(row, text);
        places[std::size_t(m_topicRank[std::size_t(row)])] = {start, text.size() - start};
        ++entries;
    }
    if (entries < qsizetype(places.size())) {
        // Rows left out by 'listed' leave their place at its default; those places are removed by
        // their negative start, and the listed entries stay in topic order.
        std::erase_if(places, [](const TopicLines::Place& place) { return place.start < 0; });
    }
    lines.setPlaces(std::move(places));
    return lines;
}

// The rows kept unchanged stay in their order under their new numbers; each row read
// anew goes to its place. False when so many rows are new that one sort is quicker.
bool RecordTable::followTopicOrder(const std::vector<int>& unchangedFrom, int oldCount)
{
    // Maps each old row to the new row that keeps it, or -1 when none does.
    std::vector<int> newRowOf(std::size_t(oldCount), -1);
    std::vector<int> fresh;
    for (int row = 0; row < m_count; ++row) {
        const int old = unchangedFrom[std::size_t(row)];
        // A new row counts as read anew when it names no valid old row, or one already taken by an
        // earlier new row.
        if (old < 0 || old >= oldCount || newRowOf[std::size_t(old)] >= 0)
            fresh.push_back(row);
        else
            newRowOf[std::size_t(old)] = row;
    }
    // With 8000 rows, up to 1064 new rows are inserted one by one; with more, the full sort is
    // left to topicOrder.
    if (fresh.size() > std::size_t(m_count) / 8 + 64)
        return false;
    std::vector<int> order;
    order.reserve(std::size_t(m_count));
    // Old rows that no new row keeps are dropped here.
    for (const int old : m_topicOrder) {
        if (old < oldCount && newRowOf[std::size_t(old)] >= 0)
            order.push_back(newRowOf[std::size_t(old)]);
    }
    for (const int row : fresh) {
        const QString line = topicLine(row);
        // upper_bound finds the place by binary search over the order built so far, and puts a new
        // row after any entries that compare equal to it.
        const auto at =
            std::upper_bound(order.begin(), order.end(), line, [this](const QString& entry, int other) {
                return topicLessThan(entry, topicLine(other));
            });
        order.insert(at, row);
    }
    m_topicOrder = std::move(order);
    return true;
}

} // namespace quenlark
