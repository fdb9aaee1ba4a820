#pragma once

#include <QtGlobal>

#include <vector>

namespace quenlark {

class RecordTable;
class SearchRule;
class TermFinder;

// The search over the searchable form every row of the record table carries (see
// appendSearchable; made once when the row is stored and kept in step with it), so
// that "Search!" scans each term over all records without folding any of them.
class SearchIndex
{
public:
    // The table to search from now on.
    void update(const RecordTable& table) { m_table = &table; }

    // One flag per row of the table: whether the rule lists that row.
    std::vector<char> listedRows(const SearchRule& rule) const;

    int rows() const;
    // Bytes of searchable text over all rows.
    qsizetype bytes() const;

private:
    const RecordTable* m_table = nullptr;
};

} // namespace quenlark
