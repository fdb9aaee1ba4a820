#include "platform/TopicListBox.h"

#include <QMouseEvent>

#include <algorithm>

namespace quenlark {

TopicListBox::TopicListBox(QWidget* parent) : QListWidget(parent)
{
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Announced once the entry is both current and selected (a mouse press makes it
    // current first and selects it afterwards).
    connect(this, &QListWidget::itemSelectionChanged, this, [this] {
        m_changedSincePress = true;
        if (!m_filling && !selectedTopic().isEmpty())
            Q_EMIT topicChosen();
    });
}

bool TopicListBox::lessThan(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

void TopicListBox::clearTopics()
{
    m_filling = true;
    clear();
    m_filling = false;
}

void TopicListBox::addTopics(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    QStringList all = count() == 0 ? lines : topics() + lines;
    std::sort(all.begin(), all.end(), &TopicListBox::lessThan);
    m_filling = true;
    setUpdatesEnabled(false);
    clear();
    addItems(all);
    setUpdatesEnabled(true);
    m_filling = false;
}

QStringList TopicListBox::topics() const
{
    QStringList out;
    out.reserve(count());
    for (int i = 0; i < count(); ++i)
        out.append(item(i)->text());
    return out;
}

QString TopicListBox::selectedTopic() const
{
    const QListWidgetItem* current = currentItem();
    return current && current->isSelected() ? current->text() : QString();
}

void TopicListBox::mousePressEvent(QMouseEvent* event)
{
    m_rowAtPress = currentRow();
    m_changedSincePress = false;
    QListWidget::mousePressEvent(event);
}

void TopicListBox::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    // A click on the entry that is already selected opens it again.
    const QListWidgetItem* hit = itemAt(event->position().toPoint());
    if (hit && !m_changedSincePress && row(hit) == m_rowAtPress && event->button() == Qt::LeftButton)
        Q_EMIT topicChosen();
}

void TopicBatch::flush()
{
    if (m_list)
        m_list->addTopics(m_lines);
    m_lines.clear();
}

} // namespace quenlark
