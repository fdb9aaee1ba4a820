#pragma once

#include <QString>

namespace quenlark {

// The delimited-field reader that record files and the location file are read with:
//  - blanks before a field are skipped;
//  - a field that begins with a double quote runs to the next double quote (commas and
//    line breaks included); the comma or line end that follows it is consumed with it;
//  - any other field runs to the next comma or line end.
// Asking for a field when only blanks remain fails with "Input past end of file".
class FieldReader
{
public:
    // 'source' names the file in error messages.
    FieldReader(QString text, QString source);

    QString next();
    bool atEnd() const;

private:
    void skipBlanks();
    void consumeDelimiter();

    QString m_text;
    QString m_source;
    qsizetype m_pos = 0;
};

} // namespace quenlark
