/*
 * Reads delimited fields one at a time, with a single position that next moves past each field and
 * its delimiter; atEnd only looks ahead and never moves it.
 */
#include "text/FieldReader.h"

#include "base/RunError.h"

namespace quenlark {

FieldReader::FieldReader(QString text, QString source) : m_text(std::move(text)), m_source(std::move(source))
{
}

bool FieldReader::atEnd() const
{
    qsizetype p = m_pos;
    while (p < m_text.size() && (m_text[p] == u' ' || m_text[p] == u'\t'))
        ++p;
    return p >= m_text.size();
}

void FieldReader::skipBlanks()
{
    while (m_pos < m_text.size() && (m_text[m_pos] == u' ' || m_text[m_pos] == u'\t'))
        ++m_pos;
}

void FieldReader::consumeDelimiter()
{
    skipBlanks();
    if (m_pos >= m_text.size())
        return;
    const QChar c = m_text[m_pos];
    if (c == u',') {
        ++m_pos;
    } else if (c == u'\r') {
        ++m_pos;
        // A CR LF pair counts as one line end, so the LF does not give an extra empty field.
        if (m_pos < m_text.size() && m_text[m_pos] == u'\n')
            ++m_pos;
    } else if (c == u'\n') {
        ++m_pos;
    }
}

QString FieldReader::next()
{
    skipBlanks();
    if (m_pos >= m_text.size())
        throw RunError::inputPastEnd(m_source);

    if (m_text[m_pos] == u'"') {
        const qsizetype start = m_pos + 1;
        // An unclosed quote runs to the end of the text rather than failing: in "ab the field is
        // ab.
        qsizetype end = m_text.indexOf(u'"', start);
        if (end < 0)
            end = m_text.size();
        QString field = m_text.mid(start, end - start);
        // With no closing quote, end is the text size, so qMin keeps the position at the end.
        m_pos = qMin(end + 1, m_text.size());
        consumeDelimiter();
        return field;
    }

    const qsizetype start = m_pos;
    while (m_pos < m_text.size()) {
        const QChar c = m_text[m_pos];
        if (c == u',' || c == u'\r' || c == u'\n')
            break;
        ++m_pos;
    }
    qsizetype end = m_pos;
    // Only unquoted fields lose trailing blanks: "ab  ," gives "ab".
    while (end > start && (m_text[end - 1] == u' ' || m_text[end - 1] == u'\t'))
        --end;
    QString field = m_text.mid(start, end - start);
    consumeDelimiter();
    return field;
}

} // namespace quenlark
