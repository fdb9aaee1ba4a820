#include "text/Text8Bit.h"

#include <QStringDecoder>
#include <QUtf8StringView>

#include <array>

namespace quenlark {

namespace {

// Unicode of the bytes 0x80..0x9F in Windows-1252. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value,
// as Windows itself maps them, so every byte survives a round trip.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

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
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == u) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

const QByteArray kBom("\xEF\xBB\xBF");

} // namespace

QString decodeWindows1252(const QByteArray& bytes)
{
    // Latin-1 agrees with Windows-1252 everywhere but 0x80..0x9F.
    QString text = QString::fromLatin1(bytes);
    QChar* out = text.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = out[i].unicode();
        if (c >= 0x80 && c < 0xA0)
            out[i] = QChar(kHigh[c - 0x80]);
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
    if (QUtf8StringView(bytes.constData(), bytes.size()).isValidUtf8())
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
