#include "widgets/TopicListBox.h"

#include "text/TopicLine.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace quenlark {

QString spokenTopic(QStringView line)
{
    const qsizetype gap = topicGapIn(line);
    if (gap < 0)
        return line.trimmed().toString();
    const QString subject = line.left(gap).trimmed().toString();
    const QString record = line.mid(gap + topicGap().size()).trimmed().toString();
    return (subject.isEmpty() ? QStringLiteral("no subject") : subject) + QStringLiteral(", record ") +
           record;
}

int TopicListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant TopicListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_lines.at(index.row()).toString();
    // A screen reader would read the hundred blanks between subject and number aloud.
    if (role == Qt::AccessibleTextRole)
        return spokenTopic(m_lines.at(index.row()));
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
    m_announce.setSingleShot(true);
    m_announce.setInterval(0);
    connect(&m_announce, &QTimer::timeout, this, &TopicListBox::nameByCount);
    // Announced once the entry is both current and selected (a mouse press makes it
    // current first and selects it afterwards).
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        m_changedSincePress = true;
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
    if (row < 0 || row >= count()) {
        selectionModel()->clear();
        return;
    }
    setCurrentIndex(m_model.index(row));
}

void TopicListBox::setLines(TopicLines lines)
{
    m_wholeTable = 0;
    m_filling = true;
    setUpdatesEnabled(false);
    m_model.setLines(std::move(lines));
    setUpdatesEnabled(true);
    m_filling = false;
    announceCount();
}

void TopicListBox::setTitle(const QString& title)
{
    m_title = title;
    nameByCount();
}

QString TopicListBox::countText() const
{
    return count() == 1 ? QStringLiteral("1 topic") : QStringLiteral("%1 topics").arg(count());
}

void TopicListBox::announceCount()
{
    // The name carries the count, so that a screen reader hears what a search, a save or
    // a delete left in the list without going there.
    // Setting the name tells a screen reader it changed (an unchanged name sends
    // nothing). A command that empties the list and fills it again is announced once,
    // with what it left, when it is over.
    m_announce.start();
}

void TopicListBox::nameByCount()
{
    setAccessibleName(m_title.isEmpty() ? countText() : m_title + u' ' + countText());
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
    selectionModel()->clear();
    scrollToTop();
    horizontalScrollBar()->setValue(0);
    setUpdatesEnabled(true);
    m_filling = false;
    announceCount();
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

void TopicListBox::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    const bool selected = current.isValid() && selectionModel()->isSelected(current);
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool open = plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
                                event->key() == Qt::Key_Space);
    if (open && current.isValid()) {
        event->accept();
        if (selected)
            Q_EMIT topicChosen(); // opened again, as a click on it does
        else
            setCurrentIndex(current); // selecting it opens it
        return;
    }
    // Tabbing into the list makes its first entry current without selecting it; the
    // first arrow key then takes that entry instead of stepping past it.
    const bool step = plain && (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up);
    if (step && current.isValid() && !selected) {
        event->accept();
        setCurrentIndex(current);
        return;
    }
    QListView::keyPressEvent(event);
}

void TopicListBox::mousePressEvent(QMouseEvent* event)
{
    m_rowAtPress = currentRow();
    m_changedSincePress = false;
    QListView::mousePressEvent(event);
}

void TopicListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QListView::mouseReleaseEvent(event);
    // A click on the entry that is already selected opens it again.
    const QModelIndex hit = indexAt(event->position().toPoint());
    if (hit.isValid() && !m_changedSincePress && hit.row() == m_rowAtPress &&
        event->button() == Qt::LeftButton)
        Q_EMIT topicChosen();
}

void TopicBatch::flush()
{
    if (m_list)
        m_list->addTopics(m_lines);
    m_lines.clear();
}

} // namespace quenlark
