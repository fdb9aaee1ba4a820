#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>
#include <QTimer>

#include "text/TopicLine.h"

namespace quenlark {

// The entries of the topic list, held in one block of text (TopicLines): filling,
// emptying or replacing all of them is one reset of the view, however many there are,
// and an entry becomes a string of its own only when the view asks for it.
class TopicListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const TopicLines& lines() const { return m_lines; }
    void setLines(TopicLines lines);
    void removeLine(int row);
    void insertLine(int row, QStringView line);

private:
    TopicLines m_lines;
};

// The topic list: a list box that keeps its entries sorted by their text without regard
// to letter case (topicLessThan). Entries come in batches, are sorted once, and are
// handed to the view in one step, so that 32000 of them stay quick. topicChosen() fires
// when the user selects an entry (mouse or keyboard), never for the program's own
// changes.
class TopicListBox : public QListView
{
    Q_OBJECT
public:
    explicit TopicListBox(QWidget* parent = nullptr);

    int count() const { return m_model.rowCount(); }
    QString topicAt(int row) const
    {
        return row >= 0 && row < count() ? m_model.lines().at(row).toString() : QString();
    }
    // Where an entry is drawn, in the coordinates of the viewport.
    QRect topicRect(int row) const;
    int currentRow() const;
    // Makes an entry current and selected (-1: none).
    void setCurrentRow(int row);

    void clearTopics();
    // Adds entries, keeping the whole list sorted.
    void addTopics(const QStringList& lines);
    // Shows exactly these entries, already in the list's order, in place of all others.
    void showSortedTopics(TopicLines lines);
    // Takes out one entry for each of 'removed' and puts in 'added', each at its sorted
    // place, and leaves no entry current or selected and the view at its start, as a
    // list emptied and filled again would be. False when an entry to take out is not
    // there (the list is then to be filled again).
    bool replaceTopics(const QStringList& removed, const QStringList& added);
    // What the list shows when it lists a whole record table: that table's generation,
    // as told by whoever filled it; 0 once anything else changes the list.
    quint64 wholeTableShown() const { return m_wholeTable; }
    void setWholeTableShown(quint64 generation) { m_wholeTable = generation; }
    QStringList topics() const { return m_model.lines().toList(); }
    const TopicLines& topicLines() const { return m_model.lines(); }
    // The text of the selected entry, empty when none is selected.
    QString selectedTopic() const;
    // The text of the current entry (the one a mouse press or an arrow key moved to),
    // empty when there is none.
    QString currentTopic() const;
    // The list's title (its label's caption); its accessible name is the title and the
    // number of entries, e.g. "Topics: 298 topics", kept up to date.
    void setTitle(const QString& title);
    QString countText() const;

Q_SIGNALS:
    void topicChosen();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void setLines(TopicLines lines);
    void announceCount();
    void nameByCount();

    TopicListModel m_model;
    QString m_title;
    QTimer m_announce;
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
