/*
 * Upper-cases text one UTF-16 unit for one, so positions in the folded text match the original:
 * ASCII letters directly, surrogate pairs through foldPair, every other unit through the
 * foldedUnits table. Searches use 1-based positions with 0 for no match, and readFindPosition
 * turns the typed find position into such a start.
 */
#include "text/Matching.h"

#include "text/CaseFold.h"

#include <limits>

namespace quenlark {

QString foldCase(const QString& text)
{
    QString out = text;
    const std::array<char16_t, 0x10000>& units = foldedUnits();
    QChar* p = out.data();
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        // ASCII fast path: only a to z change, by subtracting 32 ('a' 0x61 becomes 'A' 0x41).
        if (c < 0x80) {
            if (c >= u'a' && c <= u'z')
                p[i] = QChar(char16_t(c - 32));
            continue;
        }
        // A high surrogate followed by a low one goes to foldPair as a pair, both units are
        // written back, and the low one is skipped; a lone surrogate falls through to the table.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1].unicode())) {
            char16_t high = c;
            char16_t low = p[i + 1].unicode();
            foldPair(high, low);
            p[i] = QChar(high);
            p[i + 1] = QChar(low);
            ++i;
            continue;
        }
        p[i] = QChar(units[c]);
    }
    return out;
}

int findFolded(const QString& foldedText, const QString& foldedTerm, int start)
{
    if (foldedTerm.isEmpty() || start < 1 || start > foldedText.size())
        return 0;
    // indexOf counts from 0, hence the shifts: "ABCA", term "A", start 2 searches from 1, finds 3
    // and returns 4; not found gives -1 + 1 = 0.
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
    // The value is kept in qint64 so the overflow check comes before narrowing; a leading '+' was
    // skipped and a '-' already gave 0.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > std::numeric_limits<int>::max())
            return std::numeric_limits<int>::max();
    }
    return int(value);
}

} // namespace quenlark
