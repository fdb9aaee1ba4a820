#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace quenlark {

// Text folded for searching: letter case folded like foldCase() (simple upper case, one
// for one, surrogate pairs as one character), "~" turned into the double quote it stands
// for in a record, each UTF-16 unit written as its own 1-3 byte sequence, so that a byte
// match is exactly a match of the folded texts. (A term holding "~" is never sought.)
void appendFolded(QByteArray& out, QStringView text);

// The searchable form of a record: subject and body with every "~" turned into the
// double quote it stands for, letter case folded one character for one, each UTF-16
// unit written as its own 1-3 byte sequence (so that a byte match is exactly a match of
// the folded texts), each field followed by a "~". No term that can match holds a "~",
// so no match runs from one field into the next.
void appendSearchable(QByteArray& out, const QString& storedSubject, const QString& storedBody);

// What the bytes of a record file's field are read as.
enum class FieldBytes { Ascii, Windows1252 };

// Appends a field of a record file, straight from its bytes, in searchable form ("~"
// as the double quote it stands for). For Ascii the answer is false when a byte is not
// ASCII (what was appended is then of no use).
bool appendFoldedField(QByteArray& out, const char* bytes, qsizetype length, FieldBytes kind);

} // namespace quenlark
