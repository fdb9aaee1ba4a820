#pragma once

#include <QListWidget>
#include <QStringList>

namespace quenlark {

// The topic list: a list box that keeps its entries sorted by their text without regard
// to letter case. Entries are added in batches and sorted once, so that 32000 of them
// stay quick. topicChosen() fires when the user selects an entry (mouse or keyboard),
// never for the program's own changes.
class TopicListBox : public QListWidget
{
    Q_OBJECT
public:
    explicit TopicListBox(QWidget* parent = nullptr);

    void clearTopics();
    // Adds entries, keeping the whole list sorted.
    void addTopics(const QStringList& lines);
    // Takes out one entry for each of 'removed' and puts in 'added', each at its sorted
    // place, and leaves no entry current or selected and the view at its start, as a
    // list emptied and filled again would be. False when an entry to take out is not
    // there (the list is then to be filled again).
    bool replaceTopics(const QStringList& removed, const QStringList& added);
    // What the list shows when it lists a whole record table: that table's generation,
    // as told by whoever filled it; 0 once anything else changes the list.
    quint64 wholeTableShown() const { return m_wholeTable; }
    void setWholeTableShown(quint64 generation) { m_wholeTable = generation; }
    QStringList topics() const;
    // The text of the selected entry, empty when none is selected.
    QString selectedTopic() const;

    static bool lessThan(const QString& a, const QString& b);
    // Sorts entries into the order of lessThan (each entry's folded key made once).
    static void sortTopics(QStringList& lines);

Q_SIGNALS:
    void topicChosen();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_filling = false;
    quint64 m_wholeTable = 0;
    int m_rowAtPress = -1;
    bool m_changedSincePress = false;
};

// Collects TopicLines and hands them to the list in one batch when it goes out of
// scope, also when an error ends the operation early: the lines made before the error
// stay listed.
class TopicBatch
{
public:
    explicit TopicBatch(TopicListBox* list) : m_list(list) {}
    ~TopicBatch() { flush(); }
    TopicBatch(const TopicBatch&) = delete;
    TopicBatch& operator=(const TopicBatch&) = delete;

    void append(const QString& line) { m_lines.append(line); }
    void flush();

private:
    TopicListBox* m_list;
    QStringList m_lines;
};

} // namespace quenlark
