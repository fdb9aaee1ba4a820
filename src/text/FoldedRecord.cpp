#include "text/FoldedRecord.h"

#include "text/CaseFold.h"
#include "text/FoldedText.h"
#include "text/Text8Bit.h"

#include <QSysInfo>
#include <QtAlgorithms>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUENLARK_SSE2 1
#endif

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

// The bytes of the field that starts at p: up to the "~" that ends it (folded text holds
// no other "~"), or the end.
qsizetype fieldBytes(const FoldedRecord& r, const uchar* p)
{
    const uchar* end = reinterpret_cast<const uchar*>(r.searchable.constData()) + r.searchable.size();
    const void* stop = std::memchr(p, '~', std::size_t(end - p));
    return (stop ? static_cast<const uchar*>(stop) : end) - p;
}

// Decodes the field that starts at p into 'out', which has room for fieldBytes units
// (each unit takes at least one byte), and steps p and base past it. With 'shown' a
// "~" of the stored text is given as the double quote it shows. Returns the units
// written.
qsizetype decodeFieldInto(const FoldedRecord& r, const uchar*& p, qsizetype& base, char16_t* out, bool shown)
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

QString decodeField(const FoldedRecord& r, const uchar*& p, qsizetype& base)
{
    QString text;
    text.resize(fieldBytes(r, p));
    text.resize(decodeFieldInto(r, p, base, reinterpret_cast<char16_t*>(text.data()), false));
    return text;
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
    const char16_t f = searchFoldedUnit(foldedUnits(), unit);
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
        const quint64 lower = lowerCaseBytes(x);
        const quint64 tilde = bytesEqualTo(x, '~');
        const quint64 folded = searchFoldAsciiWord(x);
        std::memcpy(m_out, &folded, 8);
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
// take here (see FoldedRecord::fromCodedFields).
bool foldField(QByteArrayView field, FoldedRecord::Coding coding, FoldSink& into)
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
        case FoldedRecord::Coding::Ascii:
            return false;
        case FoldedRecord::Coding::Windows1252:
            sink.unit(kWindows1252[c]);
            ++i;
            break;
        case FoldedRecord::Coding::Utf8: {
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

FoldedRecord FoldedRecord::fromTexts(const QString& subject, const QString& body)
{
    FoldedRecord r;
    r.searchable = searchableOf(subject, body);
    BitWriter bits(r.letterCase, subject.size() + body.size());
    const uchar* p = reinterpret_cast<const uchar*>(r.searchable.constData());
    describeField(subject, p, 0, bits, r.exceptions);
    describeField(body, p, subject.size(), bits, r.exceptions);
    return r;
}

bool FoldedRecord::fromCodedFields(FoldedRecord& out, QByteArrayView subject, QByteArrayView body,
                                   Coding coding)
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
    out.searchable = QByteArray(folded.data(), sink.out() - folded.data());
    out.letterCase = QByteArray(reinterpret_cast<const char*>(bits.data()), (sink.units() + 7) / 8);
    return true;
}

QString FoldedRecord::subject() const
{
    if (searchable.isEmpty())
        return QString();
    const uchar* p = reinterpret_cast<const uchar*>(searchable.constData());
    qsizetype base = 0;
    return decodeField(*this, p, base);
}

QString FoldedRecord::body() const
{
    if (searchable.isEmpty())
        return QString();
    const uchar* p = reinterpret_cast<const uchar*>(searchable.constData());
    qsizetype base = 0;
    decodeField(*this, p, base);
    return decodeField(*this, p, base);
}

void FoldedRecord::appendShownSubject(QString& text, qsizetype more) const
{
    if (searchable.isEmpty())
        return;
    const uchar* p = reinterpret_cast<const uchar*>(searchable.constData());
    const qsizetype start = text.size();
    const qsizetype room = fieldBytes(*this, p);
    if (text.capacity() < start + room + more)
        text.reserve(qMax(2 * text.capacity(), start + room + more));
    text.resize(start + room);
    qsizetype base = 0;
    text.resize(start +
                decodeFieldInto(*this, p, base, reinterpret_cast<char16_t*>(text.data()) + start, true));
}

} // namespace quenlark
