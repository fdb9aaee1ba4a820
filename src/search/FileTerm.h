#pragma once

#include <QByteArray>
#include <QString>

#include "text/Text8Bit.h" // isValidUtf8, the check of which bytes are UTF-8

#include <string>

namespace quenlark {

// The bytes of a record file as they are read: after a UTF-8 byte-order mark, UTF-8;
// otherwise UTF-8 when the bytes are valid UTF-8 (ASCII among them), else Windows-1252.
// Which of the two is found out only when a search needs it.
class FileBytes
{
public:
    enum class Encoding { Unknown, Utf8, Windows1252 };

    FileBytes(const char* data, qsizetype size, bool afterMark)
        : m_data(data), m_size(size), m_encoding(afterMark ? Encoding::Utf8 : Encoding::Unknown)
    {
    }
    const char* data() const { return m_data; }
    qsizetype size() const { return m_size; }
    Encoding encoding() const;
    // The text of [begin, end), decoded as the whole file is.
    QString decode(const char* begin, const char* end) const;

private:
    const char* m_data;
    qsizetype m_size;
    mutable Encoding m_encoding;
};

// One search term sought straight in the bytes of a record file's field, without
// decoding or folding the file: its longest run of ASCII characters is looked for with
// letter case ignored, and only where that run stands are the characters around it
// decoded and folded (as the searchable text folds them) and compared with the rest.
class FileTerm
{
public:
    // 'term' is what is sought (the filler for an empty box); one holding "~" is never
    // found.
    explicit FileTerm(const QString& term);

    enum class Found { Yes, No, Unsure };
    // Whether the term stands within the field [begin, end) of 'file'. Unsure when the
    // bytes alone cannot tell cheaply (the term has no ASCII character at all, or a
    // character that folds to one of the term's ASCII letters stands in the field): the
    // file is then to be folded whole.
    Found findIn(const FileBytes& file, const char* begin, const char* end) const;

private:
    bool matchesAround(const FileBytes& file, const char* run, const char* begin, const char* end) const;
    const char* findRun(const char* begin, const char* end) const;

    bool m_findable = false;
    std::u16string m_units;          // the folded term
    qsizetype m_runStart = 0;        // its longest run of ASCII units
    qsizetype m_runLength = 0;       // 0: it has none
    QByteArray m_run;                // the run's folded bytes
    bool m_runHasFoldTarget = false; // a non-ASCII character folds to one of its letters
    // The run's two rarest places: a byte b stands there when (b | mask) == target.
    qsizetype m_anchor[2] = {0, 0};
    quint8 m_target[2] = {0, 0};
    quint8 m_mask[2] = {0, 0};
};

} // namespace quenlark
