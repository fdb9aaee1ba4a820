#include "search/SearchIndex.h"

#include "search/SearchRule.h"
#include "search/FoldedText.h"
#include "store/RecordTable.h"

#include <algorithm>

namespace quenlark {

void SearchIndex::update(const RecordTable& table)
{
    if (m_table == &table && m_generation == table.generation())
        return;
    const int rows = table.count();
    qsizetype units = 0;
    for (int row = 0; row < rows; ++row)
        units += table.subject(row).size() + table.body(row).size() + 2;
    m_text = QByteArray();
    m_text.reserve(units + units / 16);
    m_starts.assign(1, 0);
    m_starts.reserve(rows + 1);
    for (int row = 0; row < rows; ++row) {
        appendSearchable(m_text, table.subject(row), table.body(row));
        m_starts.push_back(m_text.size());
    }
    m_text.squeeze();
    m_table = &table;
    m_generation = table.generation();
}

void SearchIndex::markHits(const TermFinder& term, std::vector<char>& hits) const
{
    if (!term.findable())
        return;
    const char* base = m_text.constData();
    const char* end = base + m_text.size();
    const char* from = base;
    while (const char* hit = term.find(from, end)) {
        // The row that holds the hit; the search goes on at the next row.
        const auto next = std::upper_bound(m_starts.begin(), m_starts.end(), hit - base);
        hits[std::size_t(next - m_starts.begin() - 1)] = 1;
        if (next == m_starts.end())
            break;
        from = base + *next;
    }
}

std::vector<char> SearchIndex::listedRows(const SearchRule& rule) const
{
    std::vector<char> first(std::size_t(rows()), 0);
    std::vector<char> second(std::size_t(rows()), 0);
    markHits(rule.first(), first);
    markHits(rule.second(), second);
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = rule.listed(first[i], second[i]);
    return first;
}

} // namespace quenlark
