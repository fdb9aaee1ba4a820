#pragma once

#include <QChar>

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

} // namespace quenlark
