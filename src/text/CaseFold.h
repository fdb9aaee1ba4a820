#pragma once

#include <QChar>
#include <QtGlobal>

#include <array>

namespace quenlark {

// Letter case is ignored by mapping every character to its simple upper case, one for
// one: a character whose upper case would take another number of UTF-16 units than it
// does itself stays as it is, and a surrogate pair folds as the one character it is.
// A position found in folded text is so the same position in the original ("straße"
// folds to "STRAßE", never to the longer "STRASSE"). Every place that folds uses this
// rule, through the function or the tables below.
char32_t foldCharacter(char32_t c);

// foldCharacter of every UTF-16 unit, made once; a surrogate (half a character) stands
// for itself. Fetch the reference once outside a loop.
const std::array<char16_t, 0x10000>& foldedUnits();

// The pair at high, low (a high and a low surrogate) folded as one character.
inline void foldPair(char16_t& high, char16_t& low)
{
    const char32_t folded = foldCharacter(QChar::surrogateToUcs4(high, low));
    high = QChar::highSurrogate(folded);
    low = QChar::lowSurrogate(folded);
}

// ASCII as the searchable text folds it: a-z to upper case (what foldCharacter gives),
// and "~" to the double quote it stands for in a record (a term holding "~" is never
// searched for).
constexpr std::array<char, 128> makeSearchAsciiFold()
{
    std::array<char, 128> t{};
    for (int c = 0; c < 128; ++c)
        t[std::size_t(c)] = char(c >= 'a' && c <= 'z' ? c - 32 : c);
    t['~'] = '"';
    return t;
}
inline constexpr std::array<char, 128> kSearchAsciiFold = makeSearchAsciiFold();

// A unit as the searchable text folds it: kSearchAsciiFold below 0x80, foldedUnits above.
inline char16_t searchFoldedUnit(const std::array<char16_t, 0x10000>& units, char16_t u)
{
    return u < 0x80 ? char16_t(kSearchAsciiFold[u]) : units[u];
}

// The same eight ASCII bytes at a time, in one 64-bit word (the first byte lowest). Sums
// carry only upwards, into later bytes, so the bytes up to the first that is not ASCII
// come out right whatever follows them.
inline constexpr quint64 kEachByte = 0x0101010101010101ull;
inline constexpr quint64 kHighBits = 0x8080808080808080ull;

// 0x80 in every byte of x that is a lower-case letter a-z, 0 elsewhere.
constexpr quint64 lowerCaseBytes(quint64 x)
{
    return (x + kEachByte * (0x80 - 'a')) & ~(x + kEachByte * (0x80 - 'z' - 1)) & kHighBits;
}

// 0x80 in every byte of x that equals c, 0 elsewhere.
constexpr quint64 bytesEqualTo(quint64 x, char c)
{
    const quint64 t = x ^ (kEachByte * quint8(c));
    return ~(((t & ~kHighBits) + ~kHighBits) | t | ~kHighBits) & kHighBits;
}

// Eight ASCII bytes folded as kSearchAsciiFold folds each: a-z lose the 0x20 bit, "~"
// becomes the double quote.
constexpr quint64 searchFoldAsciiWord(quint64 x)
{
    return x ^ (lowerCaseBytes(x) >> 2) ^ ((bytesEqualTo(x, '~') >> 7) * quint8('~' ^ '"'));
}

} // namespace quenlark
