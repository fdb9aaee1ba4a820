#pragma once

#include "search/FileTerm.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quenlark {

// An empty search term is replaced by this filler. It begins with "~", and every "~" of
// the searched text counts as the double quote it stands for, so the filler finds nothing.
QString blankTermFiller();

// How often a byte turns up in folded text of European languages, in parts per ten
// thousand: the rarest byte of a term is the one to look for first.
quint16 foldedByteFrequency(char byte);

// One search term, folded and encoded like the searchable text.
class TermFinder
{
public:
    explicit TermFinder(const QString& term);
    TermFinder(const TermFinder&) = delete;
    TermFinder& operator=(const TermFinder&) = delete;

    // False for a term that holds "~" (the filler among them): it can never be found.
    bool findable() const { return m_findable; }
    // The first occurrence in [begin, end), or nullptr.
    const char* find(const char* begin, const char* end) const;

private:
    QByteArray m_needle;
    bool m_findable = false;
    // The places of the term's two rarest bytes (the same place for a one-byte term):
    // only where both stand is the whole term compared.
    qsizetype m_rare = 0;
    qsizetype m_rare2 = 0;
};

// The matching rule of both searches: a record is listed when its subject or body holds
// the first term, the second term, or both in AND mode. Empty terms become the filler;
// AND applies only when the AND option is chosen and both terms are real.
class SearchRule
{
public:
    SearchRule(const QString& first, const QString& second, bool andChosen);

    bool isAnd() const { return m_and; }
    const TermFinder& first() const { return m_first; }
    const TermFinder& second() const { return m_second; }

    // Combines the two hits of one record.
    bool listed(bool firstHit, bool secondHit) const
    {
        return m_and ? firstHit && secondHit : firstHit || secondHit;
    }
    // Whether a record (stored texts) is listed; 'scratch' is reused between calls.
    bool matches(const QString& storedSubject, const QString& storedBody, QByteArray& scratch) const;
    // The same straight from the bytes of a record file in the plain shape the program
    // writes ("subject" CR LF "body", after a byte-order mark or not), mostly without
    // decoding or folding it; the subject as stored is given when the record is listed.
    // No answer for a file of any other shape: it is to be read the general way. Safe
    // to call from several threads at once (each with its own 'scratch').
    std::optional<bool> matchesPlainFile(const QByteArray& bytes, QString& storedSubject,
                                         QByteArray& scratch) const;

private:
    bool listedIn(const QByteArray& searchable) const;
    std::optional<bool> listedByFolding(const QByteArray& bytes, QByteArrayView fields,
                                        std::pair<qsizetype, qsizetype> ends, bool marked,
                                        QByteArray& scratch) const;

    TermFinder m_first;
    TermFinder m_second;
    FileTerm m_firstInFiles;
    FileTerm m_secondInFiles;
    bool m_and;
};

} // namespace quenlark
