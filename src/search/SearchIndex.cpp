#include "search/SearchIndex.h"

#include "search/SearchRule.h"
#include "store/RecordTable.h"

namespace quenlark {

int SearchIndex::rows() const
{
    return m_table ? m_table->count() : 0;
}

qsizetype SearchIndex::bytes() const
{
    qsizetype total = 0;
    for (int row = 0; row < rows(); ++row)
        total += m_table->searchable(row).size();
    return total;
}

std::vector<char> SearchIndex::listedRows(const SearchRule& rule) const
{
    const int count = rows();
    std::vector<char> listed(std::size_t(count), 0);
    const TermFinder& first = rule.first();
    const TermFinder& second = rule.second();
    const bool seekFirst = first.findable();
    const bool seekSecond = second.findable();
    if (!seekFirst && !seekSecond)
        return listed;
    for (int row = 0; row < count; ++row) {
        const QByteArrayView text = m_table->searchable(row);
        const char* begin = text.data();
        const char* end = begin + text.size();
        const bool firstHit = seekFirst && first.find(begin, end);
        // The second term is only looked for where it can change the answer.
        const bool decided = rule.isAnd() ? !firstHit : firstHit;
        const bool secondHit = !decided && seekSecond && second.find(begin, end);
        listed[std::size_t(row)] = rule.listed(firstHit, secondHit);
    }
    return listed;
}

} // namespace quenlark
