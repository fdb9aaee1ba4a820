#pragma once

#include <QString>

namespace quenlark {

// The text of one topic-list entry: the subject (tildes shown as double quotes), 101
// blanks, "- Record : " and the file name. For a record made by the program the last
// 15 characters are its record number.
QString TopicLine(const QString& storedSubject, const QString& fileName);

// The file name a topic-list entry opens: its last 15 characters.
QString fileNameOfTopic(const QString& topicLine);

} // namespace quenlark
