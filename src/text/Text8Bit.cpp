#include "text/Text8Bit.h"

#include <QStringDecoder>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QUENLARK_UTF8_SSE2 1
#endif

namespace quenlark {

namespace {

bool isAscii(const QByteArray& bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool encodeByte(char16_t u, char& out)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
        out = static_cast<char>(u);
        return true;
    }
    for (int b = 0x80; b < 0xA0; ++b) {
        if (kWindows1252[std::size_t(b)] == u) {
            out = static_cast<char>(b);
            return true;
        }
    }
    return false;
}

const QByteArray kBom("\xEF\xBB\xBF");

// Whole characters of UTF-8 from p on, one at a time, until 'stop' is passed: the end
// reached (or passed) on success, nullptr at the first fault.
const quint8* validateCharacters(const quint8* p, const quint8* end, const quint8* stop)
{
    auto continues = [](quint8 b) { return (b & 0xC0) == 0x80; };
    while (p < stop) {
        const quint8 b = *p;
        if (b < 0x80) {
            ++p;
        } else if (b < 0xC2) { // a continuation byte, or the lead of an overlong form
            return nullptr;
        } else if (b < 0xE0) {
            if (end - p < 2 || !continues(p[1]))
                return nullptr;
            p += 2;
        } else if (b < 0xF0) {
            if (end - p < 3 || !continues(p[1]) || !continues(p[2]))
                return nullptr;
            if ((b == 0xE0 && p[1] < 0xA0) || (b == 0xED && p[1] >= 0xA0)) // overlong, or a surrogate
                return nullptr;
            p += 3;
        } else if (b < 0xF5) {
            if (end - p < 4 || !continues(p[1]) || !continues(p[2]) || !continues(p[3]))
                return nullptr;
            if ((b == 0xF0 && p[1] < 0x90) || (b == 0xF4 && p[1] >= 0x90)) // overlong, or past U+10FFFF
                return nullptr;
            p += 4;
        } else {
            return nullptr;
        }
    }
    return p;
}

} // namespace

bool isValidUtf8(const char* text, qsizetype size)
{
    const auto* p = reinterpret_cast<const quint8*>(text);
    const quint8* end = p + size;
#ifdef QUENLARK_UTF8_SSE2
    // Sixteen bytes at a time while they hold only ASCII and two-byte characters (most
    // European text): then every continuation byte follows a lead byte and every lead
    // byte is followed by one. 'pending' is a lead byte ending the previous block.
    unsigned pending = 0;
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto high = unsigned(_mm_movemask_epi8(x));
        if (high == 0 && pending == 0) {
            p += 16;
            continue;
        }
        // Signed: 0x80..0xBF is below -64, 0xC2..0xDF is -62..-33, 0xE0.. above -33.
        const auto cont = unsigned(_mm_movemask_epi8(_mm_cmplt_epi8(x, _mm_set1_epi8(-64))));
        const auto lead = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(-63)), _mm_cmplt_epi8(x, _mm_set1_epi8(-32)))));
        const auto longer = unsigned(_mm_movemask_epi8(_mm_cmpgt_epi8(x, _mm_set1_epi8(-33)))) & high;
        if (longer != 0) {
            // Characters of three or four bytes: this stretch one by one, from the lead
            // byte left pending if there is one.
            p = validateCharacters(p - pending, end, p + 16);
            if (!p)
                return false;
            pending = 0;
            continue;
        }
        if ((high & ~(cont | lead)) != 0 || cont != (((lead << 1) | pending) & 0xFFFF))
            return false;
        pending = lead >> 15;
        p += 16;
    }
    p -= pending;
#endif
    return validateCharacters(p, end, end) != nullptr;
}

QString decodeWindows1252(const QByteArray& bytes)
{
    // Latin-1 agrees with Windows-1252 everywhere but 0x80..0x9F.
    QString text = QString::fromLatin1(bytes);
    QChar* out = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = out[i].unicode();
        if (c >= 0x80 && c < 0xA0)
            out[i] = QChar(kWindows1252[c]);
    }
    return text;
}

bool encodeWindows1252(const QString& text, QByteArray& out)
{
    out.resize(text.size());
    char* p = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!encodeByte(text[i].unicode(), p[i]))
            return false;
    }
    return true;
}

QString decode8Bit(const QByteArray& bytes)
{
    if (bytes.startsWith(kBom)) {
        // QString::fromUtf8 would drop a second mark too; a U+FEFF that begins the text
        // itself must stay.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
        return utf8.decode(QByteArrayView(bytes).sliced(3));
    }
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    if (isValidUtf8(bytes.constData(), bytes.size()))
        return QString::fromUtf8(bytes);
    return decodeWindows1252(bytes);
}

QByteArray encode8Bit(const QString& text)
{
    QByteArray bytes;
    if (encodeWindows1252(text, bytes) && decode8Bit(bytes) == text)
        return bytes;
    return kBom + text.toUtf8();
}

} // namespace quenlark
