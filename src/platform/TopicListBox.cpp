/*
 * Shows sorted topic lines in a single-selection, non-editable list view over TopicListModel, a
 * flat model. Every refill goes through setLines, which resets the model. replaceTopics edits rows
 * one at a time instead. Both set m_filling, so program changes never fire topicChosen. addTopics
 * sorts incoming lines and merges them with the shown ones. Mouse press and release together let a
 * click on the already selected entry fire topicChosen again. TopicBatch gathers lines and hands
 * them over in a single addTopics call.
 */
#include "platform/TopicListBox.h"

#include "store/TopicLine.h"

#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QScrollBar>

namespace quenlark {

int TopicListModel::rowCount(const QModelIndex& parent) const
{
    // Flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant TopicListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return m_lines.at(index.row()).toString();
    return {};
}

void TopicListModel::setLines(TopicLines lines)
{
    beginResetModel();
    m_lines = std::move(lines);
    endResetModel();
}

void TopicListModel::removeLine(int row)
{
    // The begin/end pair lets the view adjust its rows and selection. The row must exist.
    beginRemoveRows(QModelIndex(), row, row);
    m_lines.remove(row);
    endRemoveRows();
}

void TopicListModel::insertLine(int row, QStringView line)
{
    beginInsertRows(QModelIndex(), row, row);
    m_lines.insert(row, line);
    endInsertRows();
}

TopicListBox::TopicListBox(QWidget* parent) : QListView(parent), m_model(this)
{
    setModel(&m_model);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Announced once the entry is both current and selected (a mouse press makes it
    // current first and selects it afterwards).
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Set on every selection change, including one caused by the press itself.
        m_changedSincePress = true;
        // A deselection gives an empty selectedTopic and stays silent.
        if (!m_filling && !selectedTopic().isEmpty())
            Q_EMIT topicChosen();
    });
}

QRect TopicListBox::topicRect(int row) const
{
    return visualRect(m_model.index(row));
}

int TopicListBox::currentRow() const
{
    return currentIndex().row();
}

void TopicListBox::setCurrentRow(int row)
{
    // An out-of-range row such as -1 or count() clears the selection instead of moving the current
    // entry.
    if (row < 0 || row >= count()) {
        selectionModel()->clear();
        return;
    }
    setCurrentIndex(m_model.index(row));
}

void TopicListBox::setLines(TopicLines lines)
{
    // Any refill forgets the table generation, and the filler sets it again afterwards.
    m_wholeTable = 0;
    m_filling = true;
    setUpdatesEnabled(false);
    m_model.setLines(std::move(lines));
    setUpdatesEnabled(true);
    m_filling = false;
}

void TopicListBox::clearTopics()
{
    setLines({});
}

void TopicListBox::addTopics(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    QStringList added = lines;
    sortTopicLines(added);
    const TopicLines& shown = m_model.lines();
    if (shown.isEmpty()) {
        setLines(TopicLines(added));
        return;
    }
    // Both are sorted: merging them gives what sorting all would.
    TopicLines all;
    all.reserve(shown.size() + added.size(), 0);
    qsizetype i = 0, j = 0;
    while (i < shown.size() || j < added.size()) {
        // On equal keys the shown entry comes first. Example: shown [a,c] merged with added [b,c]
        // gives a, b, c(shown), c(added).
        if (j == added.size() || (i < shown.size() && !topicLessThan(added[j], shown.at(i))))
            all.append(shown.at(i++));
        else
            all.append(added[j++]);
    }
    setLines(std::move(all));
}

void TopicListBox::showSortedTopics(TopicLines lines)
{
    setLines(std::move(lines));
}

bool TopicListBox::replaceTopics(const QStringList& removed, const QStringList& added)
{
    m_wholeTable = 0;
    const TopicLines& lines = m_model.lines();
    bool complete = true;
    m_filling = true;
    setUpdatesEnabled(false);
    for (const QString& line : removed) {
        // The entry at the sorted place must match exactly. Otherwise removal stops with earlier
        // removals already done, and the caller refills.
        const qsizetype at = lines.place(line, false);
        if (at >= lines.size() || lines.at(at) != line) {
            complete = false;
            break;
        }
        m_model.removeLine(int(at));
    }
    if (complete) {
        for (const QString& line : added)
            m_model.insertLine(int(lines.place(line, true)), line);
    }
    // Cleared while m_filling is set, so no signal fires.
    selectionModel()->clear();
    scrollToTop();
    horizontalScrollBar()->setValue(0);
    setUpdatesEnabled(true);
    m_filling = false;
    return complete;
}

QString TopicListBox::selectedTopic() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && selectionModel()->isSelected(current) ? topicAt(current.row()) : QString();
}

QString TopicListBox::currentTopic() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? topicAt(current.row()) : QString();
}

void TopicListBox::mousePressEvent(QMouseEvent* event)
{
    // Taken before the base handler, which may change the current entry and the selection.
    m_rowAtPress = currentRow();
    m_changedSincePress = false;
    QListView::mousePressEvent(event);
}

void TopicListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    // A click on the entry that is already selected opens it again.
    const QModelIndex hit = indexAt(event->position().toPoint());
    // A left-button click on the row that was current at press, with no selection change since,
    // reopens the entry.
    if (hit.isValid() && !m_changedSincePress && hit.row() == m_rowAtPress &&
        event->button() == Qt::LeftButton)
        Q_EMIT topicChosen();
}

void TopicBatch::flush()
{
    if (m_list)
        m_list->addTopics(m_lines);
    // Clearing keeps the destructor's flush from adding the same lines twice. With a null list the
    // lines are simply dropped.
    m_lines.clear();
}

} // namespace quenlark
