#include "text/Matching.h"

#include <limits>

namespace quenlark {

QString foldCase(const QString& text)
{
    QString out = text;
    QChar* p = out.data();
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < 0x80) {
            if (c >= u'a' && c <= u'z')
                p[i] = QChar(char16_t(c - 32));
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1].unicode())) {
            const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(c, p[i + 1].unicode()));
            if (QChar::requiresSurrogates(upper)) {
                p[i] = QChar(QChar::highSurrogate(upper));
                p[i + 1] = QChar(QChar::lowSurrogate(upper));
            }
            ++i;
            continue;
        }
        const char32_t upper = QChar::toUpper(char32_t(c));
        if (!QChar::requiresSurrogates(upper))
            p[i] = QChar(char16_t(upper));
    }
    return out;
}

int findFolded(const QString& foldedText, const QString& foldedTerm, int start)
{
    if (foldedTerm.isEmpty() || start < 1 || start > foldedText.size())
        return 0;
    return int(foldedText.indexOf(foldedTerm, start - 1, Qt::CaseSensitive)) + 1;
}

int findIgnoringCase(const QString& text, const QString& term, int start)
{
    return findFolded(foldCase(text), foldCase(term), start);
}

int readFindPosition(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-')
            return 0;
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
    }
    return int(value);
}

} // namespace quenlark
