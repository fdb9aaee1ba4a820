#include "search/SearchIndex.h"

#include "base/Workers.h"
#include "search/SearchRule.h"
#include "store/RecordTable.h"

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
    // A large table is scanned on two threads at once, each taking the next rows in
    // turn and writing the flags of those rows only.
    qsizetype total = 0;
    for (int row = 0; row < count; ++row)
        total += m_table->searchable(row).size();
    const int threads = total < kBytesWorthASecondThread || std::thread::hardware_concurrency() < 2 ? 1 : 2;
    constexpr int kRowsAtOnce = 512;
    parallelFor(count, threads, kRowsAtOnce, [&](qsizetype from, qsizetype to, bool) {
        scanRows(*m_table, rule, int(from), int(to), listed);
    });
    return listed;
}

} // namespace quenlark
