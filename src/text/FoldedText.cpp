#include "text/FoldedText.h"

#include "text/CaseFold.h"
#include "text/Text8Bit.h"

#include <QSysInfo>

#include <array>
#include <cstring>

namespace quenlark {

namespace {

inline void putUnit(char*& p, char16_t u)
{
    if (u < 0x80) {
        *p++ = char(u);
    } else if (u < 0x800) {
        *p++ = char(0xC0 | (u >> 6));
        *p++ = char(0x80 | (u & 0x3F));
    } else {
        *p++ = char(0xE0 | (u >> 12));
        *p++ = char(0x80 | ((u >> 6) & 0x3F));
        *p++ = char(0x80 | (u & 0x3F));
    }
}

// One character (or surrogate pair) at s[i], folded and written; advances i.
inline void foldOne(const std::array<char16_t, 0x10000>& units, const char16_t* s, qsizetype n, qsizetype& i,
                    char*& p)
{
    const char16_t c = s[i++];
    if (c < 0x80) {
        *p++ = kSearchAsciiFold[c];
        return;
    }
    if (QChar::isHighSurrogate(c) && i < n && QChar::isLowSurrogate(s[i])) {
        char16_t high = c;
        char16_t low = s[i];
        foldPair(high, low);
        putUnit(p, high);
        putUnit(p, low);
        ++i;
        return;
    }
    putUnit(p, units[c]);
}

// Eight ASCII units at s folded into eight bytes at p, eight at a time in one 64-bit
// word: most text is ASCII, and this is where a search of the table spends its time.
// False, with nothing written, when one of them is not ASCII.
inline bool foldEightAscii(const char16_t* s, char* p)
{
    quint64 a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + 4, 8);
    if ((a | b) & 0xFF80FF80FF80FF80ull)
        return false;
    // Four 16-bit units to four bytes (little-endian order).
    auto pack = [](quint64 u) {
        u = (u | (u >> 8)) & 0x0000FFFF0000FFFFull;
        return quint32(u | (u >> 16));
    };
    const quint64 x = searchFoldAsciiWord(pack(a) | (quint64(pack(b)) << 32));
    std::memcpy(p, &x, 8);
    return true;
}

// A field of a plain record file folded: "~" to the double quote it stands for (a field
// holds no double quote). ASCII bytes read as themselves in every encoding a record
// file may have; with 'highBytes' (folded bytes for 0x80..0xFF) the others are folded
// too, else the answer is false when one turns up.
bool foldPlainBytes(const char* s, qsizetype n, QByteArray& out, const std::array<QByteArray, 128>* highBytes)
{
    const qsizetype old = out.size();
    out.resize(old + (highBytes ? 3 * n : n));
    char* p = out.data() + old;
    qsizetype i = 0;
    while (i < n) {
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            quint64 x;
            if (i + 8 <= n && (std::memcpy(&x, s + i, 8), (x & kHighBits) == 0)) {
                x = searchFoldAsciiWord(x);
                std::memcpy(p, &x, 8);
                p += 8;
                i += 8;
                continue;
            }
        }
        const auto c = quint8(s[i++]);
        if (c < 0x80) {
            *p++ = kSearchAsciiFold[c];
            continue;
        }
        if (!highBytes)
            return false;
        const QByteArray& folded = (*highBytes)[c - 0x80];
        std::memcpy(p, folded.constData(), size_t(folded.size()));
        p += folded.size();
    }
    out.resize(p - out.data());
    return true;
}

// The folded bytes of every Windows-1252 character 0x80..0xFF.
const std::array<QByteArray, 128>& windows1252Folded()
{
    static const std::array<QByteArray, 128> table = [] {
        std::array<QByteArray, 128> folded;
        for (int i = 0; i < 128; ++i)
            appendFolded(folded[std::size_t(i)], QStringView(&kWindows1252[std::size_t(0x80 + i)], 1));
        return folded;
    }();
    return table;
}

} // namespace

// Folds by foldCharacter (simple upper case, one for one, surrogate pairs as one
// character) and writes every UTF-16 unit as its own byte sequence.
void appendFolded(QByteArray& out, QStringView text)
{
    const qsizetype old = out.size();
    const qsizetype worst = old + 3 * text.size();
    if (out.capacity() < worst)
        out.reserve(qMax(worst, out.capacity() + out.capacity() / 2));
    out.resize(worst);
    char* p = out.data() + old;
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    const std::array<char16_t, 0x10000>& units = foldedUnits();
    qsizetype i = 0;
    while (i < n) {
        if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            if (n - i >= 8 && foldEightAscii(s + i, p)) {
                i += 8;
                p += 8;
                continue;
            }
        }
        foldOne(units, s, n, i, p);
    }
    out.resize(p - out.data());
}

void appendSearchable(QByteArray& out, const QString& storedSubject, const QString& storedBody)
{
    appendFolded(out, storedSubject);
    out.append('~');
    appendFolded(out, storedBody);
    out.append('~');
}

bool appendFoldedField(QByteArray& out, const char* bytes, qsizetype length, FieldBytes kind)
{
    return foldPlainBytes(bytes, length, out,
                          kind == FieldBytes::Windows1252 ? &windows1252Folded() : nullptr);
}

} // namespace quenlark
