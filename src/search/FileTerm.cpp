#include "search/FileTerm.h"

#include "search/SearchRule.h"
#include "text/CaseFold.h"
#include "text/Text8Bit.h"

#include <QChar>
#include <QStringDecoder>

#include <array>
#include <bit>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUENLARK_FIND_SSE2 1
#endif

namespace quenlark {

namespace {

// What every character turns into in the searchable text (see CaseFold.h), looked up
// per byte of a record file.
struct FoldTables
{
    // The folded unit of every UTF-16 unit (a surrogate stays as it is).
    const std::array<char16_t, 0x10000>& unit = foldedUnits();
    // The folded unit of every byte of a file read as Windows-1252.
    std::array<char16_t, 256> windows1252{};
    // An ASCII byte folded; any other byte as 0xFF, which no folded ASCII byte equals.
    std::array<quint8, 256> asciiByte{};
    // No byte above 0x7F of a Windows-1252 file folds to an ASCII unit.
    bool windows1252KeepsAscii = true;
    // The ASCII units that some other character folds to ("ı" to "I", "ſ" to "S"), and
    // those characters in UTF-8.
    std::array<bool, 128> asciiFoldTarget{};
    std::vector<QByteArray> foldingToAscii;
};

const FoldTables& foldTables()
{
    static const FoldTables tables = [] {
        FoldTables t;
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            const char16_t folded = t.unit[c];
            if (folded < 0x80) {
                t.asciiFoldTarget[folded] = true;
                t.foldingToAscii.push_back(QString(QChar(char16_t(c))).toUtf8());
            }
        }
        for (int b = 0; b < 256; ++b) {
            t.windows1252[std::size_t(b)] = searchFoldedUnit(t.unit, kWindows1252[std::size_t(b)]);
            if (b >= 0x80 && t.windows1252[std::size_t(b)] < 0x80)
                t.windows1252KeepsAscii = false;
            t.asciiByte[std::size_t(b)] = b < 0x80 ? quint8(kSearchAsciiFold[std::size_t(b)]) : 0xFF;
        }
        return t;
    }();
    return tables;
}

// The character of a valid UTF-8 text at p: its folded units (one, or a surrogate
// pair) and its length in bytes.
inline int foldUtf8(const FoldTables& t, const quint8* p, char16_t units[2], int& count)
{
    const quint8 b0 = p[0];
    count = 1;
    if (b0 < 0x80) {
        units[0] = char16_t(kSearchAsciiFold[b0]);
        return 1;
    }
    if (b0 < 0xE0) {
        units[0] = t.unit[((b0 & 0x1Fu) << 6) | (p[1] & 0x3Fu)];
        return 2;
    }
    if (b0 < 0xF0) {
        units[0] = t.unit[((b0 & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu)];
        return 3;
    }
    // A pair folds as one character, and only to another pair.
    const char32_t c = ((b0 & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
    units[0] = QChar::highSurrogate(c);
    units[1] = QChar::lowSurrogate(c);
    foldPair(units[0], units[1]);
    count = 2;
    return 4;
}

bool isAscii(const char* begin, const char* end)
{
    for (const char* p = begin; p < end; ++p) {
        if (quint8(*p) >= 0x80)
            return false;
    }
    return true;
}

// Whether a character that folds to an ASCII unit stands in [begin, end).
bool holdsCharFoldingToAscii(const char* begin, const char* end)
{
    for (const QByteArray& encoded : foldTables().foldingToAscii) {
        for (const char* p = begin; p < end; ++p) {
            p = static_cast<const char*>(std::memchr(p, encoded[0], size_t(end - p)));
            if (!p)
                break;
            if (end - p >= encoded.size() && std::memcmp(p, encoded.constData(), size_t(encoded.size())) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

// ---- FileBytes -------------------------------------------------------------------

FileBytes::Encoding FileBytes::encoding() const
{
    if (m_encoding == Encoding::Unknown)
        m_encoding = isValidUtf8(m_data, m_size) ? Encoding::Utf8 : Encoding::Windows1252;
    return m_encoding;
}

QString FileBytes::decode(const char* begin, const char* end) const
{
    if (isAscii(begin, end))
        return QString::fromLatin1(begin, end - begin);
    if (encoding() == Encoding::Windows1252)
        return decodeWindows1252(QByteArray(begin, end - begin));
    // A mark inside the text is a character of it, never dropped.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return utf8.decode(QByteArrayView(begin, end - begin));
}

// ---- FileTerm --------------------------------------------------------------------

FileTerm::FileTerm(const QString& term) : m_findable(!term.isEmpty() && !term.contains(u'~'))
{
    if (!m_findable)
        return;
    const FoldTables& t = foldTables();
    // Folded as the searchable text folds (a pair as one character).
    const char16_t* s = QStringView(term).utf16();
    const qsizetype n = term.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (QChar::isHighSurrogate(s[i]) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            char16_t high = s[i];
            char16_t low = s[i + 1];
            foldPair(high, low);
            m_units += high;
            m_units += low;
            ++i;
        } else {
            m_units += searchFoldedUnit(t.unit, s[i]);
        }
    }
    // The longest run of ASCII units.
    for (qsizetype i = 0; i < qsizetype(m_units.size());) {
        qsizetype j = i;
        while (j < qsizetype(m_units.size()) && m_units[std::size_t(j)] < 0x80)
            ++j;
        if (j - i > m_runLength) {
            m_runStart = i;
            m_runLength = j - i;
        }
        i = j + 1;
    }
    if (m_runLength == 0)
        return;
    for (qsizetype i = m_runStart; i < m_runStart + m_runLength; ++i) {
        const char c = char(m_units[std::size_t(i)]);
        m_run.append(c);
        m_runHasFoldTarget = m_runHasFoldTarget || t.asciiFoldTarget[quint8(c)];
    }
    // The two rarest places of the run.
    auto rarest = [&](qsizetype skip) {
        qsizetype best = -1;
        for (qsizetype i = 0; i < m_runLength; ++i) {
            if (i != skip && (best < 0 || foldedByteFrequency(m_run[i]) < foldedByteFrequency(m_run[best])))
                best = i;
        }
        return best < 0 ? skip : best;
    };
    m_anchor[0] = rarest(-1);
    m_anchor[1] = rarest(m_anchor[0]);
    for (int a = 0; a < 2; ++a) {
        const auto c = quint8(m_run[m_anchor[a]]);
        if (c >= 'A' && c <= 'Z') {
            m_mask[a] = 0x20; // either letter case
            m_target[a] = c | 0x20;
        } else {
            // The double quote of a term is the "~" of a record (a field holds no quote).
            m_target[a] = c == '"' ? '~' : c;
        }
    }
}

const char* FileTerm::findRun(const char* begin, const char* end) const
{
    const qsizetype n = m_runLength;
    if (end - begin < n)
        return nullptr;
    const std::array<quint8, 256>& fold = foldTables().asciiByte;
    auto runAt = [&](const char* p) {
        for (qsizetype i = 0; i < n; ++i) {
            if (fold[quint8(p[i])] != quint8(m_run[i]))
                return false;
        }
        return true;
    };
    const char* last = end - n; // the last place the run may begin
    const char* p = begin;
#ifdef QUENLARK_FIND_SSE2
    // Sixteen places at a time: both anchors must stand before the run is compared.
    const __m128i target0 = _mm_set1_epi8(char(m_target[0]));
    const __m128i mask0 = _mm_set1_epi8(char(m_mask[0]));
    const __m128i target1 = _mm_set1_epi8(char(m_target[1]));
    const __m128i mask1 = _mm_set1_epi8(char(m_mask[1]));
    for (; last - p >= 15; p += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m_anchor[0]));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m_anchor[1]));
        auto bits =
            unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, mask0), target0),
                                                     _mm_cmpeq_epi8(_mm_or_si128(b, mask1), target1))));
        while (bits) {
            const char* at = p + std::countr_zero(bits);
            if (runAt(at))
                return at;
            bits &= bits - 1;
        }
    }
#endif
    for (; p <= last; ++p) {
        if ((quint8(p[m_anchor[0]]) | m_mask[0]) == m_target[0] && runAt(p))
            return p;
    }
    return nullptr;
}

bool FileTerm::matchesAround(const FileBytes& file, const char* run, const char* begin, const char* end) const
{
    const FoldTables& t = foldTables();
    const bool utf8 = file.encoding() == FileBytes::Encoding::Utf8;
    const qsizetype total = qsizetype(m_units.size());
    char16_t units[2];
    int count = 1;
    // The rest of the term after the run: a character may match it in part only where
    // the term ends (a term ending in half a pair).
    qsizetype j = m_runStart + m_runLength;
    for (const char* p = run + m_runLength; j < total;) {
        if (p >= end)
            return false;
        int length = 1;
        if (utf8) {
            length = foldUtf8(t, reinterpret_cast<const quint8*>(p), units, count);
        } else {
            units[0] = t.windows1252[quint8(*p)];
            count = 1;
        }
        for (int k = 0; k < count && j < total; ++k, ++j) {
            if (units[k] != m_units[std::size_t(j)])
                return false;
        }
        p += length;
    }
    // The part before the run, character by character backwards.
    j = m_runStart;
    for (const char* p = run; j > 0;) {
        if (p <= begin)
            return false;
        const char* start = p - 1;
        if (utf8) {
            while (start > begin && (quint8(*start) & 0xC0) == 0x80)
                --start;
            foldUtf8(t, reinterpret_cast<const quint8*>(start), units, count);
        } else {
            units[0] = t.windows1252[quint8(*start)];
            count = 1;
        }
        for (int k = count - 1; k >= 0 && j > 0; --k, --j) {
            if (units[k] != m_units[std::size_t(j - 1)])
                return false;
        }
        p = start;
    }
    return true;
}

FileTerm::Found FileTerm::findIn(const FileBytes& file, const char* begin, const char* end) const
{
    if (!m_findable)
        return Found::No;
    if (m_runLength == 0)
        return Found::Unsure;
    // Every unit of the term takes at least one byte of the file.
    const qsizetype total = qsizetype(m_units.size());
    if (end - begin < total)
        return Found::No;
    if (!foldTables().windows1252KeepsAscii && file.encoding() == FileBytes::Encoding::Windows1252)
        return Found::Unsure;
    const qsizetype after = total - m_runStart - m_runLength;
    for (const char* from = begin + m_runStart;;) {
        const char* run = findRun(from, end - after);
        if (!run)
            break;
        if (m_runLength == total || matchesAround(file, run, begin, end))
            return Found::Yes;
        from = run + 1;
    }
    // "ı" or "ſ" may stand where the run has "I" or "S".
    if (m_runHasFoldTarget && holdsCharFoldingToAscii(begin, end))
        return Found::Unsure;
    return Found::No;
}

} // namespace quenlark
