/*
 * Builds topic-list entries (shown subject, fixed gap, file name), reads the file name back out of
 * an entry, and orders entries case-insensitively with exact text breaking ties. sortTopicLines
 * folds each entry into a key once and sorts indices by the keys, switching to topicLessThan for
 * every entry if any entry holds a surrogate. TopicLines keeps all entries in one QString with a
 * start and length per entry. Its place method binary-searches, so callers must keep the entries
 * in topicLessThan order.
 */
#include "text/TopicLine.h"

#include "text/ShownText.h"

#include <algorithm>
#include <vector>

namespace quenlark {

const QString& topicGap()
{
    // Built once on first use.
    static const QString gap = QString(31, u' ') + QString(70, u' ') + QStringLiteral("- Record : ");
    return gap;
}

QString TopicLine(const QString& storedSubject, const QString& fileName)
{
    const QString& gap = topicGap();
    QString line;
    line.reserve(storedSubject.size() + gap.size() + fileName.size());
    line += toShownText(storedSubject);
    line += gap;
    line += fileName;
    return line;
}

qsizetype topicGapIn(QStringView topicLine)
{
    return topicLine.lastIndexOf(topicGap());
}

QString fileNameOfTopic(const QString& topicLine)
{
    const qsizetype at = topicGapIn(topicLine);
    // Without a gap the last 15 characters are taken; right returns the whole line when it is
    // shorter.
    if (at < 0)
        return topicLine.right(15);
    return topicLine.mid(at + topicGap().size());
}

bool topicLessThan(QStringView a, QStringView b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    // Only identical strings compare equal, so the order is total.
    return c != 0 ? c < 0 : a.compare(b, Qt::CaseSensitive) < 0;
}

bool topicSortKey(const QString& line, QString& key)
{
    // One key unit per line unit, so the key has the line's length.
    key.resize(line.size());
    return topicSortKey(QStringView(line), reinterpret_cast<char16_t*>(key.data()));
}

bool topicSortKey(QStringView line, char16_t* key)
{
    const char16_t* in = line.utf16();
    for (qsizetype i = 0; i < line.size(); ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            key[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        } else {
            // One surrogate makes the whole key fail; the units already written are left as they
            // are.
            if (QChar::isSurrogate(c))
                return false;
            key[i] = QChar::toCaseFolded(c);
        }
    }
    return true;
}

void sortTopicLines(QStringList& lines)
{
    std::vector<QString> keys(std::size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Falling back for all entries, not just this one, keeps every comparison of the sort the
        // same.
        if (!topicSortKey(lines[i], keys[std::size_t(i)])) {
            std::sort(lines.begin(), lines.end(), &topicLessThan);
            return;
        }
    }
    std::vector<qsizetype> order(std::size_t(lines.size()));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    // Indices are sorted so that each line is moved only once afterwards; equal keys are ordered
    // by exact text.
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const QString& ka = keys[std::size_t(a)];
        const QString& kb = keys[std::size_t(b)];
        if (ka != kb)
            return ka < kb;
        return lines[a] < lines[b];
    });
    // Frees the key strings before the sorted list is built.
    keys.clear();
    QStringList sorted;
    sorted.reserve(lines.size());
    for (const qsizetype i : order)
        sorted.append(std::move(lines[i]));
    lines = std::move(sorted);
}

TopicLines::TopicLines(const QStringList& lines)
{
    qsizetype units = 0;
    for (const QString& line : lines)
        units += line.size();
    // One reservation for all entries and all their text.
    reserve(lines.size(), units);
    for (const QString& line : lines)
        append(line);
}

QStringList TopicLines::toList() const
{
    QStringList out;
    out.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        out.append(at(i).toString());
    return out;
}

void TopicLines::reserve(qsizetype entries, qsizetype units)
{
    m_places.reserve(std::size_t(entries));
    m_text.reserve(units);
}

void TopicLines::append(QStringView line)
{
    // The start is taken before the append, so it is the old end of the text.
    m_places.push_back({m_text.size(), line.size()});
    m_text.append(line);
}

void TopicLines::insert(qsizetype i, QStringView line)
{
    // 'line' may lie in m_text: its place is taken before the text can move.
    const Place place{m_text.size(), line.size()};
    // toString copies the view first, because the append may reallocate m_text under it.
    m_text.append(line.toString());
    m_places.insert(m_places.begin() + i, place);
}

void TopicLines::remove(qsizetype i)
{
    m_places.erase(m_places.begin() + i);
    // The text is not compacted: a list that only shrinks by single entries is filled
    // again as a whole long before the leftover text matters.
}

qsizetype TopicLines::place(QStringView line, bool after) const
{
    // A lower bound, or an upper bound with 'after': for entries "a", "b", "b", "c" and line "b",
    // it gives 1, or 3 with 'after'.
    qsizetype low = 0, high = size();
    while (low < high) {
        const qsizetype mid = low + (high - low) / 2;
        const QStringView entry = at(mid);
        if (after ? !topicLessThan(line, entry) : topicLessThan(entry, line))
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

} // namespace quenlark
