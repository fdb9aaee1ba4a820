#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace quenlark {

// The text of one topic-list entry: the subject (tildes shown as double quotes), 101
// blanks, "- Record : " and the file name. For a record made by the program the last
// 15 characters are its record number.
QString TopicLine(const QString& storedSubject, const QString& fileName);

// What stands between the subject and the file name in every entry.
const QString& topicGap();
// Where the gap of an entry begins, or -1 where it has none. The last one counts: a
// subject of another making may hold the gap's text itself, a file name (which the
// listing gives whole) hardly a hundred blanks.
qsizetype topicGapIn(QStringView topicLine);

// The file name a topic-list entry opens: the whole text after its "- Record : ". For
// the program's own names these are the entry's last 15 characters; a name of another
// making (a sync tool's conflict copy) is taken whole as well.
QString fileNameOfTopic(const QString& topicLine);

// The order of the topic list: by text without regard to letter case, entries that
// differ only in case by their exact text.
bool topicLessThan(QStringView a, QStringView b);

// What topicLessThan compares first, made once per entry: every UTF-16 unit case-folded
// on its own. False for a text holding a surrogate, whose folding depends on its
// neighbour (such a text is compared with topicLessThan itself).
bool topicSortKey(const QString& line, QString& key);
// The same written to 'key', which has room for line.size() units.
bool topicSortKey(QStringView line, char16_t* key);

// Sorts entries into the order of topicLessThan (each entry's key made once).
void sortTopicLines(QStringList& lines);

// The entries of a topic list, in order, kept in one block of text with the place of
// each: filling or emptying a list of 32000 entries costs one allocation, not 32000.
class TopicLines
{
public:
    TopicLines() = default;
    explicit TopicLines(const QStringList& lines);

    qsizetype size() const { return qsizetype(m_places.size()); }
    bool isEmpty() const { return m_places.empty(); }
    QStringView at(qsizetype i) const
    {
        const Place& place = m_places[std::size_t(i)];
        return QStringView(m_text).mid(place.start, place.length);
    }
    QStringList toList() const;

    void reserve(qsizetype entries, qsizetype units);
    void append(QStringView line);
    void insert(qsizetype i, QStringView line);
    void remove(qsizetype i);
    // The first entry that does not sort before 'line' (with 'after': that sorts after).
    qsizetype place(QStringView line, bool after) const;

    // For whoever writes entries straight into the text: the text to append to, and the
    // entry made of what was appended since 'start', at 'position' among those so made.
    QString& text() { return m_text; }
    struct Place
    {
        qsizetype start = -1;
        qsizetype length = 0;
    };
    void setPlaces(std::vector<Place> places) { m_places = std::move(places); }

private:
    QString m_text;
    std::vector<Place> m_places;
};

} // namespace quenlark
