#include "store/RecordTable.h"

#include "platform/RunError.h"
#include "platform/Text8Bit.h"
#include "search/FoldedText.h"
#include "store/TopicLine.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quenlark {

namespace {

// One UTF-16 unit of folded text (see appendFolded: 1-3 bytes per unit); advances p.
inline char16_t nextUnit(const uchar*& p)
{
    const uchar c = *p;
    if (c < 0x80) {
        ++p;
        return c;
    }
    if (c < 0xE0) {
        const char16_t u = char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F));
        p += 2;
        return u;
    }
    const char16_t u = char16_t(((c & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F));
    p += 3;
    return u;
}

// The lower case of a unit that is no surrogate, itself where that needs two units.
inline char16_t lowerUnit(char16_t unit)
{
    const char32_t lower = QChar::toLower(char32_t(unit));
    return lower <= 0xFFFF ? char16_t(lower) : unit;
}

// lowerUnit of every unit below U+0200 (the folded forms of most European letters).
const std::array<char16_t, 0x200>& lowerOfLatin()
{
    static const std::array<char16_t, 0x200> table = [] {
        std::array<char16_t, 0x200> t{};
        for (int u = 0; u < 0x200; ++u)
            t[std::size_t(u)] = lowerUnit(char16_t(u));
        return t;
    }();
    return table;
}

// What a unit whose bit is clear most likely was: "~" for a folded double quote, else
// the folded unit's lower case.
inline char16_t guessed(char16_t folded)
{
    if (folded == u'"')
        return u'~';
    if (folded < 0x80)
        return folded >= u'A' && folded <= u'Z' ? char16_t(folded + 32) : folded;
    if (folded < 0x200)
        return lowerOfLatin()[folded];
    if (QChar::isSurrogate(folded))
        return folded;
    return lowerUnit(folded);
}

void appendException(QByteArray& exceptions, quint32 index, char16_t unit)
{
    char entry[6];
    std::memcpy(entry, &index, 4);
    std::memcpy(entry + 4, &unit, 2);
    exceptions.append(entry, 6);
}

class BitWriter
{
public:
    explicit BitWriter(QByteArray& bits, qsizetype units) : m_bits(bits)
    {
        m_bits.fill('\0', (units + 7) / 8);
    }
    void set(qsizetype i) { m_bits.data()[i >> 3] |= char(1 << (i & 7)); }

private:
    QByteArray& m_bits;
};

// The bits and exceptions of one field: its units beside its folded bytes from 'p'.
void describeField(QStringView original, const uchar*& p, qsizetype base, BitWriter& bits,
                   QByteArray& exceptions)
{
    for (qsizetype i = 0; i < original.size(); ++i) {
        const char16_t unit = original[i].unicode();
        if (unit < 0x80) {
            // Folded to one byte, to itself unless a lower-case letter or "~"; both of
            // those are what guessed() gives back.
            ++p;
            if (!(unit >= u'a' && unit <= u'z') && unit != u'~')
                bits.set(base + i);
            continue;
        }
        const char16_t folded = nextUnit(p);
        if (unit == folded)
            bits.set(base + i);
        else if (unit != guessed(folded))
            appendException(exceptions, quint32(base + i), unit);
    }
    ++p; // the field's closing "~"
}

// The text of the field starting at 'p' (up to its closing "~"), its first unit being
// number 'base'; 'p' ends past the "~".
// The bytes of the field that starts at p: up to the "~" that ends it (folded text holds
// no other "~"), or the end.
qsizetype fieldBytes(const TableRecord& r, const uchar* p)
{
    const uchar* end = reinterpret_cast<const uchar*>(r.searchable.constData()) + r.searchable.size();
    const void* stop = std::memchr(p, '~', std::size_t(end - p));
    return (stop ? static_cast<const uchar*>(stop) : end) - p;
}

// Decodes the field that starts at p into 'out', which has room for fieldBytes units
// (each unit takes at least one byte), and steps p and base past it. With 'shown' a
// "~" of the stored text is given as the double quote it shows. Returns the units
// written.
qsizetype decodeFieldInto(const TableRecord& r, const uchar*& p, qsizetype& base, char16_t* out, bool shown)
{
    const uchar* end = p + fieldBytes(r, p);
    const uchar* recordEnd = reinterpret_cast<const uchar*>(r.searchable.constData()) + r.searchable.size();
    const uchar* bits = reinterpret_cast<const uchar*>(r.letterCase.constData());
    const char* exception = r.exceptions.constData();
    const char* exceptionsEnd = exception + r.exceptions.size();
    quint32 nextException = UINT32_MAX;
    auto loadException = [&] {
        if (exception < exceptionsEnd)
            std::memcpy(&nextException, exception, 4);
        else
            nextException = UINT32_MAX;
    };
    // Exceptions before this field belong to the subject.
    loadException();
    while (exception < exceptionsEnd && nextException < quint32(base)) {
        exception += 6;
        loadException();
    }
    qsizetype n = 0;
    qsizetype index = base;
    while (p < end) {
        const char16_t folded = nextUnit(p);
        char16_t unit;
        if (bits[index >> 3] & (1 << (index & 7))) {
            unit = folded;
        } else if (quint32(index) == nextException) {
            std::memcpy(&unit, exception + 4, 2);
            exception += 6;
            loadException();
        } else {
            unit = guessed(folded);
        }
        out[n++] = shown && unit == u'~' ? u'"' : unit;
        ++index;
    }
    if (p < recordEnd)
        ++p;
    base = index;
    return n;
}

QString decodeField(const TableRecord& r, const uchar*& p, qsizetype& base)
{
    QString text;
    text.resize(fieldBytes(r, p));
    text.resize(decodeFieldInto(r, p, base, reinterpret_cast<char16_t*>(text.data()), false));
    return text;
}

// For each byte read as Windows-1252: 1 when its unit is its own folded form, 2 when it
// is the folded form's guessed lower case, 0 when it is neither (an exception).
const std::array<quint8, 256>& byteCase()
{
    static const std::array<quint8, 256> table = [] {
        std::array<quint8, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const QString unit = decodeWindows1252(QByteArray(1, char(b)));
            QByteArray folded;
            appendFolded(folded, unit);
            const uchar* p = reinterpret_cast<const uchar*>(folded.constData());
            const char16_t f = nextUnit(p);
            const char16_t u = unit[0].unicode();
            t[std::size_t(b)] = u == f ? 1 : u == guessed(f) ? 2 : 0;
        }
        return t;
    }();
    return table;
}

} // namespace

QByteArray searchableOf(const QString& storedSubject, const QString& storedBody)
{
    QByteArray out;
    appendSearchable(out, storedSubject, storedBody);
    out.squeeze();
    return out;
}

TableRecord TableRecord::fromTexts(const QString& fileName, const QString& subject, const QString& body)
{
    TableRecord r;
    r.fileName = fileName;
    r.searchable = searchableOf(subject, body);
    BitWriter bits(r.letterCase, subject.size() + body.size());
    const uchar* p = reinterpret_cast<const uchar*>(r.searchable.constData());
    describeField(subject, p, 0, bits, r.exceptions);
    describeField(body, p, subject.size(), bits, r.exceptions);
    return r;
}

bool TableRecord::fromFieldBytes(TableRecord& out, const QString& fileName, QByteArrayView subject,
                                 QByteArrayView body, bool asciiOnly)
{
    const FieldBytes kind = asciiOnly ? FieldBytes::Ascii : FieldBytes::Windows1252;
    QByteArray searchable;
    searchable.reserve(subject.size() + body.size() + 2);
    if (!appendFoldedField(searchable, subject.data(), subject.size(), kind))
        return false;
    searchable.append('~');
    if (!appendFoldedField(searchable, body.data(), body.size(), kind))
        return false;
    searchable.append('~');
    searchable.squeeze();
    out.fileName = fileName;
    out.searchable = std::move(searchable);
    out.exceptions.clear();
    out.stamp = FileStamp();
    BitWriter bits(out.letterCase, subject.size() + body.size());
    const std::array<quint8, 256>& classes = byteCase();
    qsizetype index = 0;
    for (const QByteArrayView field : {subject, body}) {
        for (const char c : field) {
            const quint8 kindOf = classes[quint8(c)];
            if (kindOf == 1)
                bits.set(index);
            else if (kindOf == 0)
                appendException(out.exceptions, quint32(index),
                                decodeWindows1252(QByteArray(1, c))[0].unicode());
            ++index;
        }
    }
    return true;
}

QString TableRecord::subject() const
{
    if (searchable.isEmpty())
        return QString();
    const uchar* p = reinterpret_cast<const uchar*>(searchable.constData());
    qsizetype base = 0;
    return decodeField(*this, p, base);
}

QString TableRecord::body() const
{
    if (searchable.isEmpty())
        return QString();
    const uchar* p = reinterpret_cast<const uchar*>(searchable.constData());
    qsizetype base = 0;
    decodeField(*this, p, base);
    return decodeField(*this, p, base);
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
    if (empty) {
        m_count = qMin(m_count, row);
    } else if (row == m_count) {
        while (m_count < Capacity && !m_rows[std::size_t(m_count)].fileName.isEmpty())
            ++m_count;
    }
}

void RecordTable::replaceAll(std::vector<TableRecord> records, const std::vector<int>& unchangedFrom)
{
    const bool orderWasCurrent = m_topicOrderGeneration == m_generation;
    const int oldCount = m_count;
    ++m_generation;
    const int rows = int(records.size());
    for (int i = 0; i < rows && i < Capacity; ++i)
        m_rows[std::size_t(i)] = std::move(records[std::size_t(i)]);
    for (int i = rows; i < m_count; ++i)
        m_rows[std::size_t(i)] = TableRecord();
    m_count = 0;
    while (m_count < Capacity && !m_rows[std::size_t(m_count)].fileName.isEmpty())
        ++m_count;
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
    if (!r.searchable.isEmpty()) {
        const uchar* p = reinterpret_cast<const uchar*>(r.searchable.constData());
        const qsizetype start = text.size();
        const qsizetype room = fieldBytes(r, p);
        if (text.capacity() < start + room + gap.size() + r.fileName.size())
            text.reserve(qMax(2 * text.capacity(), start + room + gap.size() + r.fileName.size()));
        text.resize(start + room);
        qsizetype base = 0;
        text.resize(start + decodeFieldInto(r, p, base, reinterpret_cast<char16_t*>(text.data()) + start, true));
    }
    text += gap;
    text += r.fileName;
}

const std::vector<int>& RecordTable::topicOrder() const
{
    if (m_topicOrderGeneration == m_generation)
        return m_topicOrder;
    std::vector<QString> keys(static_cast<std::size_t>(m_count));
    std::vector<QString> lines(static_cast<std::size_t>(m_count));
    bool keyed = true;
    for (int row = 0; row < m_count; ++row) {
        lines[std::size_t(row)] = topicLine(row);
        keyed = keyed && topicSortKey(lines[std::size_t(row)], keys[std::size_t(row)]);
    }
    m_topicOrder.resize(std::size_t(m_count));
    for (int row = 0; row < m_count; ++row)
        m_topicOrder[std::size_t(row)] = row;
    std::sort(m_topicOrder.begin(), m_topicOrder.end(), [&](int a, int b) {
        const QString& la = lines[std::size_t(a)];
        const QString& lb = lines[std::size_t(b)];
        if (!keyed)
            return topicLessThan(la, lb);
        const QString& ka = keys[std::size_t(a)];
        const QString& kb = keys[std::size_t(b)];
        return ka != kb ? ka < kb : la < lb;
    });
    m_topicOrderGeneration = m_generation;
    return m_topicOrder;
}

TopicLines RecordTable::topicLines(const std::vector<char>* listed) const
{
    const std::vector<int>& order = topicOrder();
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
        std::erase_if(places, [](const TopicLines::Place& place) { return place.start < 0; });
    }
    lines.setPlaces(std::move(places));
    return lines;
}

// The rows kept unchanged stay in their order under their new numbers; each row read
// anew goes to its place. False when so many rows are new that one sort is quicker.
bool RecordTable::followTopicOrder(const std::vector<int>& unchangedFrom, int oldCount)
{
    std::vector<int> newRowOf(std::size_t(oldCount), -1);
    std::vector<int> fresh;
    for (int row = 0; row < m_count; ++row) {
        const int old = unchangedFrom[std::size_t(row)];
        if (old < 0 || old >= oldCount || newRowOf[std::size_t(old)] >= 0)
            fresh.push_back(row);
        else
            newRowOf[std::size_t(old)] = row;
    }
    if (fresh.size() > std::size_t(m_count) / 8 + 64)
        return false;
    std::vector<int> order;
    order.reserve(std::size_t(m_count));
    for (const int old : m_topicOrder) {
        if (old < oldCount && newRowOf[std::size_t(old)] >= 0)
            order.push_back(newRowOf[std::size_t(old)]);
    }
    for (const int row : fresh) {
        const QString line = topicLine(row);
        const auto at = std::upper_bound(order.begin(), order.end(), line, [this](const QString& entry, int other) {
            return topicLessThan(entry, topicLine(other));
        });
        order.insert(at, row);
    }
    m_topicOrder = std::move(order);
    return true;
}

} // namespace quenlark
