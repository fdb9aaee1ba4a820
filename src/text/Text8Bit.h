#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace quenlark {

// Files of this program are 8-bit text with CR LF line ends.
//
// Reading: a UTF-8 byte-order mark means UTF-8; otherwise bytes that are valid UTF-8
// and hold non-ASCII are UTF-8; otherwise Windows-1252 (so files made on Windows
// machines read correctly).
// Writing: Windows-1252 when every character is representable and the bytes read back
// as the same text; otherwise UTF-8 with a byte-order mark. Whatever the user types is
// therefore written and read back unchanged.
QString decode8Bit(const QByteArray& bytes);
QByteArray encode8Bit(const QString& text);

// Windows-1252 on its own, both ways. encodeWindows1252 returns false when a character
// has no place in the code page.
QString decodeWindows1252(const QByteArray& bytes);
bool encodeWindows1252(const QString& text, QByteArray& out);

// The UTF-16 unit each byte stands for in Windows-1252: every decoder of the program
// reads the code page through this one table. Latin-1 agrees with it everywhere but
// 0x80..0x9F. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the C1 controls of the same value, as Windows itself maps them, so every
// byte survives a round trip.
constexpr std::array<char16_t, 256> makeWindows1252()
{
    constexpr std::array<char16_t, 32> high = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    std::array<char16_t, 256> t{};
    for (int b = 0; b < 256; ++b)
        t[std::size_t(b)] = b >= 0x80 && b < 0xA0 ? high[std::size_t(b - 0x80)] : char16_t(b);
    return t;
}
inline constexpr std::array<char16_t, 256> kWindows1252 = makeWindows1252();

// Whether the bytes are well-formed UTF-8 (no overlong form, no surrogate, nothing past
// U+10FFFF, no sequence cut short): what the reader takes for UTF-8, and what a search
// of a record file's bytes takes for UTF-8.
bool isValidUtf8(const char* text, qsizetype size);

} // namespace quenlark
