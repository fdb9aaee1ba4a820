#pragma once

#include <QString>
#include <QStringList>

namespace quenlark {

// Breaks the body into printed lines of about 65 characters at blanks. A counter runs
// over every character (carriage return and line feed included) and is set back by a
// carriage return; a blank seen with the counter past 65 is followed by a CR LF and
// starts the count again. Words are never split. Nothing of the body is dropped, however
// long it is.
QString wrapBody(const QString& body);

// The printed lines of a record, in order: two lines of three blanks, the subject, a
// line of two blanks, the wrapped body (each of its line breaks starts a new line), and
// a line of two blanks.
QStringList printedLines(const QString& subject, const QString& wrappedBody);

} // namespace quenlark
