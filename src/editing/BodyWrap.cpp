/*
 * Wraps record bodies for printing and splits a wrapped body into printed lines, with blank spacer
 * lines around the subject.
 */
#include "editing/BodyWrap.h"

#include <QRegularExpression>

namespace quenlark {

namespace {
constexpr int kWrapColumn = 65;
}

QString wrapBody(const QString& body)
{
    QString out;
    out.reserve(body.size() + body.size() / 32 + 2);
    int counter = 0;
    for (const QChar c : body) {
        // A CR sets the counter to 0 and the increment below makes it 1, so the CR counts as the
        // first character of the new line; after a CR LF pair the counter stands at 2.
        if (c == u'\r')
            counter = 0;
        ++counter;
        out += c;
        if (c == u' ' && counter > kWrapColumn) {
            out += QStringLiteral("\r\n");
            counter = 0;
        }
    }
    return out;
}

QStringList printedLines(const QString& subject, const QString& wrappedBody)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines{QStringLiteral("   "), QStringLiteral("   "), subject, QStringLiteral("  ")};
    lines += wrappedBody.split(lineBreak);
    lines += QStringLiteral("  ");
    return lines;
}

} // namespace quenlark
