/*
 * Folds characters to simple upper case without changing their UTF-16 length, and caches that fold
 * per unit.
 */
#include "text/CaseFold.h"

namespace quenlark {

char32_t foldCharacter(char32_t c)
{
    const char32_t upper = QChar::toUpper(c);
    return QChar::requiresSurrogates(upper) == QChar::requiresSurrogates(c) ? upper : c;
}

const std::array<char16_t, 0x10000>& foldedUnits()
{
    static const std::array<char16_t, 0x10000> table = [] {
        std::array<char16_t, 0x10000> t{};
        for (char32_t c = 0; c < 0x10000; ++c)
            t[c] = QChar::isSurrogate(c) ? char16_t(c) : char16_t(foldCharacter(c));
        return t;
    }();
    return table;
}

} // namespace quenlark
