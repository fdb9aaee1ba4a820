#include "search/SearchIndex.h"

#include "search/SearchRule.h"
#include "store/RecordTable.h"

#include <system_error>
#include <thread>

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

namespace {

// Below this much text one thread is quicker than starting a second one.
constexpr qsizetype kBytesWorthASecondThread = 4 << 20;

void scanRows(const RecordTable& table, const SearchRule& rule, int from, int to, std::vector<char>& listed)
{
    const TermFinder& first = rule.first();
    const TermFinder& second = rule.second();
    const bool seekFirst = first.findable();
    const bool seekSecond = second.findable();
    for (int row = from; row < to; ++row) {
        const QByteArrayView text = table.searchable(row);
        const char* begin = text.data();
        const char* end = begin + text.size();
        const bool firstHit = seekFirst && first.find(begin, end);
        // The second term is only looked for where it can change the answer.
        const bool decided = rule.isAnd() ? !firstHit : firstHit;
        const bool secondHit = !decided && seekSecond && second.find(begin, end);
        listed[std::size_t(row)] = rule.listed(firstHit, secondHit);
    }
}

} // namespace

std::vector<char> SearchIndex::listedRows(const SearchRule& rule) const
{
    const int count = rows();
    std::vector<char> listed(std::size_t(count), 0);
    if (!rule.first().findable() && !rule.second().findable())
        return listed;
    // A large table is scanned in two halves of about equal text at once, each thread
    // writing the flags of its own rows only.
    qsizetype total = 0;
    for (int row = 0; row < count; ++row)
        total += m_table->searchable(row).size();
    if (total < kBytesWorthASecondThread || std::thread::hardware_concurrency() < 2) {
        scanRows(*m_table, rule, 0, count, listed);
        return listed;
    }
    int middle = 0;
    for (qsizetype half = 0; middle < count && half < total / 2; ++middle)
        half += m_table->searchable(middle).size();
    std::thread second;
    try {
        second = std::thread([&] { scanRows(*m_table, rule, middle, count, listed); });
    } catch (const std::system_error&) {
        // No thread to be had: this one scans it all.
        scanRows(*m_table, rule, 0, count, listed);
        return listed;
    }
    scanRows(*m_table, rule, 0, middle, listed);
    second.join();
    return listed;
}

} // namespace quenlark
