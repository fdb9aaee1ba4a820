#include "store/RecordTable.h"

#include "base/RunError.h"
#include "text/Text8Bit.h"
#include "text/FoldedText.h"
#include "text/TopicLine.h"

#include <QSysInfo>
#include <QtAlgorithms>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUENLARK_SSE2 1
#endif

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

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

// The folded unit of a unit that is no surrogate, as appendFolded folds it.
inline char16_t foldedUnit(char16_t unit)
{
    if (unit < 0x80)
        return unit >= u'a' && unit <= u'z' ? char16_t(unit - 32) : unit == u'~' ? char16_t(u'"') : unit;
    const char32_t upper = QChar::toUpper(char32_t(unit));
    return QChar::requiresSurrogates(upper) ? unit : char16_t(upper);
}

// A unit of 0x80 or more (no surrogate) beside its folded form: 1 when it is its own
// folded form, 2 when it is the folded form's guessed lower case, 0 when it is neither
// (an exception).
inline quint8 caseClass(char16_t unit, char16_t folded)
{
    return unit == folded ? 1 : unit == guessed(folded) ? 2 : 0;
}

// A unit's folded form as the 1-3 bytes the searchable copy holds (the first byte
// lowest), and its caseClass.
struct FoldedUnit
{
    quint32 bytes;
    quint8 length;
    quint8 caseClass;
};

FoldedUnit foldedUnitOf(char16_t unit)
{
    const char16_t f = foldedUnit(unit);
    FoldedUnit out{0, 0, caseClass(unit, f)};
    if (f < 0x80) {
        out.bytes = f;
        out.length = 1;
    } else if (f < 0x800) {
        out.bytes = quint32(0xC0 | (f >> 6)) | quint32(0x80 | (f & 0x3F)) << 8;
        out.length = 2;
    } else {
        out.bytes = quint32(0xE0 | (f >> 12)) | quint32(0x80 | ((f >> 6) & 0x3F)) << 8 |
                    quint32(0x80 | (f & 0x3F)) << 16;
        out.length = 3;
    }
    return out;
}

// foldedUnitOf every unit below U+0800 (every two-byte UTF-8 character).
const std::array<FoldedUnit, 0x800>& foldedTwoByteUnits()
{
    static const std::array<FoldedUnit, 0x800> table = [] {
        std::array<FoldedUnit, 0x800> t{};
        for (int u = 0x80; u < 0x800; ++u)
            t[std::size_t(u)] = foldedUnitOf(char16_t(u));
        return t;
    }();
    return table;
}

// The unit each byte 0x80..0xFF stands for in Windows-1252.
const std::array<char16_t, 128>& windows1252Units()
{
    static const std::array<char16_t, 128> table = [] {
        QByteArray high;
        for (int b = 0x80; b <= 0xFF; ++b)
            high.append(char(b));
        const QString text = decodeWindows1252(high);
        std::array<char16_t, 128> t{};
        for (int i = 0; i < 128; ++i)
            t[std::size_t(i)] = text[i].unicode();
        return t;
    }();
    return table;
}

constexpr quint64 kOnes = 0x0101010101010101ull;
constexpr quint64 kHighBits = 0x8080808080808080ull;

// Where the folded bytes, the case bits and the exceptions of a row are written, unit
// by unit.
class FoldSink
{
public:
    FoldSink(char* out, uchar* bits, QByteArray& exceptions)
        : m_out(out), m_bits(bits), m_exceptions(&exceptions), m_twoByte(foldedTwoByteUnits().data())
    {
    }

    // The first 'count' bytes of a word (lowest address in the lowest byte) when they
    // are ASCII; the bytes past them may be anything (sums carry only upwards, into
    // later bytes), and what is written for them is written over next.
    void asciiOfWord(quint64 x, int count)
    {
        const quint64 lower = (x + kOnes * (0x80 - 'a')) & ~(x + kOnes * (0x80 - 'z' - 1)) & kHighBits;
        const quint64 t = x ^ (kOnes * quint8('~'));
        const quint64 tilde = ~(((t & ~kHighBits) + ~kHighBits) | t | ~kHighBits) & kHighBits;
        x ^= lower >> 2;                       // a-z to upper case
        x ^= (tilde >> 7) * quint8('~' ^ '"'); // "~" to the double quote
        std::memcpy(m_out, &x, 8);
        m_out += count;
        // A unit keeps its bit unless it is a lower-case letter or "~"; the eight bits
        // gathered into one byte, the first unit lowest.
        const quint64 keep = ~(lower | tilde) & kHighBits;
        putBits(quint32(((keep >> 7) * 0x0102040810204080ull) >> 56) & ((1u << count) - 1), count);
    }

#ifdef QUENLARK_SSE2
    // The same for the first 'count' bytes of sixteen.
    void asciiOfSixteen(__m128i v, int count)
    {
        const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)),
                                            _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)));
        const __m128i tilde = _mm_cmpeq_epi8(v, _mm_set1_epi8('~'));
        v = _mm_xor_si128(v, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
        v = _mm_xor_si128(v, _mm_and_si128(tilde, _mm_set1_epi8('~' ^ '"')));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(m_out), v);
        m_out += count;
        const auto keep = quint32(~_mm_movemask_epi8(_mm_or_si128(lower, tilde))) & ((1u << count) - 1);
        putBits(keep, count);
    }
#endif

    void ascii(uchar c)
    {
        const bool lowerOrTilde = (c >= 'a' && c <= 'z') || c == '~';
        *m_out++ = char(lowerOrTilde ? (c == '~' ? '"' : c - 32) : c);
        if (!lowerOrTilde)
            setBit();
        ++m_index;
    }

    // A unit of 0x80 or more that is no surrogate.
    void unit(char16_t u)
    {
        const FoldedUnit f = u < 0x800 ? m_twoByte[u] : foldedUnitOf(u);
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            std::memcpy(m_out, &f.bytes, 4); // the first byte lowest, as in memory
        } else {
            for (int k = 0; k < 3; ++k)
                m_out[k] = char(f.bytes >> (8 * k));
        }
        m_out += f.length;
        if (f.caseClass == 1)
            setBit();
        else if (f.caseClass == 0)
            appendException(*m_exceptions, quint32(m_index), u);
        ++m_index;
    }

    void fieldEnd()
    {
        *m_out++ = '~';
    }
    char* out() const
    {
        return m_out;
    }
    qsizetype units() const
    {
        return m_index;
    }

private:
    void setBit()
    {
        m_bits[m_index >> 3] |= uchar(1 << (m_index & 7));
    }
    // Up to sixteen bits for the next 'count' units, the first unit lowest.
    void putBits(quint32 bits, int count)
    {
        const qsizetype at = m_index >> 3;
        const quint32 shifted = bits << (m_index & 7);
        m_bits[at] |= uchar(shifted);
        m_bits[at + 1] |= uchar(shifted >> 8);
        m_bits[at + 2] |= uchar(shifted >> 16);
        m_index += count;
    }

    char* m_out;
    uchar* m_bits;
    QByteArray* m_exceptions;
    const FoldedUnit* m_twoByte;
    qsizetype m_index = 0;
};

// One field's bytes into the sink, read as 'coding'. False at a byte the coding does not
// take here (see TableRecord::fromCodedFields).
bool foldField(QByteArrayView field, TableRecord::Coding coding, FoldSink& into)
{
    FoldSink sink = into; // kept in registers while the field is folded
    const auto* s = reinterpret_cast<const uchar*>(field.data());
    const qsizetype n = field.size();
    qsizetype i = 0;
    while (i < n) {
#ifdef QUENLARK_SSE2
        if (n - i >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const int high = _mm_movemask_epi8(v);
            // Sixteen ASCII bytes at once, or the ASCII bytes before the first that is not.
            const int ascii = high ? qCountTrailingZeroBits(quint32(high)) : 16;
            if (ascii > 0) {
                sink.asciiOfSixteen(v, ascii);
                i += ascii;
            }
            if (ascii == 16)
                continue;
        } else
#endif
            if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            if (n - i >= 8) {
                quint64 x;
                std::memcpy(&x, s + i, 8);
                const quint64 high = x & kHighBits;
                if (high == 0) {
                    sink.asciiOfWord(x, 8);
                    i += 8;
                    continue;
                }
                // The ASCII bytes before the first that is not, at once.
                const int ascii = qCountTrailingZeroBits(high) / 8;
                if (ascii > 0) {
                    sink.asciiOfWord(x, ascii);
                    i += ascii;
                }
            }
        }
        const uchar c = s[i];
        if (c < 0x80) {
            sink.ascii(c);
            ++i;
            continue;
        }
        switch (coding) {
        case TableRecord::Coding::Ascii:
            return false;
        case TableRecord::Coding::Windows1252:
            sink.unit(windows1252Units()[c - 0x80]);
            ++i;
            break;
        case TableRecord::Coding::Utf8: {
            auto continues = [&](qsizetype at, uchar low, uchar high) {
                return at < n && s[at] >= low && s[at] <= high;
            };
            if (c >= 0xC2 && c <= 0xDF && continues(i + 1, 0x80, 0xBF)) {
                sink.unit(char16_t(((c & 0x1F) << 6) | (s[i + 1] & 0x3F)));
                i += 2;
                break;
            }
            // Three bytes: no overlong form, no surrogate.
            const uchar low = c == 0xE0 ? 0xA0 : 0x80;
            const uchar high = c == 0xED ? 0x9F : 0xBF;
            if (c >= 0xE0 && c <= 0xEF && continues(i + 1, low, high) && continues(i + 2, 0x80, 0xBF)) {
                sink.unit(char16_t(((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F)));
                i += 3;
                break;
            }
            return false;
        }
        }
    }
    sink.fieldEnd();
    into = sink;
    return true;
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
    return fromCodedFields(out, fileName, subject, body, asciiOnly ? Coding::Ascii : Coding::Windows1252);
}

bool TableRecord::fromCodedFields(TableRecord& out, const QString& fileName, QByteArrayView subject,
                                  QByteArrayView body, Coding coding)
{
    // Written into scratch space large enough for any field (a byte folds to at most
    // three), then copied out at its size, so that a row holds no spare room.
    thread_local std::vector<char> folded;
    thread_local std::vector<uchar> bits;
    const qsizetype bytes = subject.size() + body.size();
    // Room to spare: sixteen bytes are stored at once, and three bytes of bits.
    folded.resize(std::size_t(3 * bytes + 32));
    bits.assign(std::size_t(bytes / 8 + 4), 0);
    out.exceptions.clear();
    FoldSink sink(folded.data(), bits.data(), out.exceptions);
    if (!foldField(subject, coding, sink) || !foldField(body, coding, sink))
        return false;
    out.fileName = fileName;
    out.searchable = QByteArray(folded.data(), sink.out() - folded.data());
    out.letterCase = QByteArray(reinterpret_cast<const char*>(bits.data()), (sink.units() + 7) / 8);
    out.stamp = FileStamp();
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
        text.resize(start +
                    decodeFieldInto(r, p, base, reinterpret_cast<char16_t*>(text.data()) + start, true));
    }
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
        if (keys.capacity() < start + line.size())
            keys.reserve(qMax(2 * keys.capacity(), start + line.size()));
        keys.resize(start + line.size());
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
