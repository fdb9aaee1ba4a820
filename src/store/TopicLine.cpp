/*
 * Builds a topic-list entry from a subject and a file name, and takes the file name back as its
 * last 15 characters.
 */
#include "store/TopicLine.h"

#include "store/RecordFile.h"

namespace quenlark {

QString TopicLine(const QString& storedSubject, const QString& fileName)
{
    static const QString gap = QString(31, u' ') + QString(70, u' ') + QStringLiteral("- Record : ");
    QString line;
    line.reserve(storedSubject.size() + gap.size() + fileName.size());
    line += toShownText(storedSubject);
    line += gap;
    line += fileName;
    return line;
}

QString fileNameOfTopic(const QString& topicLine)
{
    // An entry shorter than 15 characters comes back whole.
    return topicLine.right(15);
}

} // namespace quenlark
