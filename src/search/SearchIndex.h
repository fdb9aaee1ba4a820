#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <vector>

namespace quenlark {

class RecordTable;
class SearchRule;
class TermFinder;

// The searchable form of every row of the record table in one buffer (see
// appendSearchable), so that "Search!" scans each term once over all records instead
// of folding every record on every search. Built on first use and again whenever the
// table has changed since (a reload after a save or a delete).
class SearchIndex
{
public:
    // Brings the buffer up to date with 'table'.
    void update(const RecordTable& table);

    // One flag per row of the table as last updated: whether the rule lists that row.
    std::vector<char> listedRows(const SearchRule& rule) const;

    int rows() const { return int(m_starts.size()) - 1; }
    qsizetype bytes() const { return m_text.size(); }

private:
    void markHits(const TermFinder& term, std::vector<char>& hits) const;

    const RecordTable* m_table = nullptr;
    quint64 m_generation = 0;
    QByteArray m_text;
    std::vector<qsizetype> m_starts{0}; // row i is [m_starts[i], m_starts[i + 1])
};

} // namespace quenlark
