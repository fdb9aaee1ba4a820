#include "platform/TopicListBox.h"

#include <QMouseEvent>
#include <QScrollBar>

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

namespace {

// The key lessThan's case-insensitive comparison compares, made once per entry: every
// UTF-16 unit case-folded on its own. False for a text holding a surrogate, whose
// folding depends on its neighbour (such lists are sorted with lessThan itself).
bool foldedKey(const QString& text, QString& key)
{
    key.resize(text.size());
    const auto* in = reinterpret_cast<const char16_t*>(text.utf16());
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            out[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        } else {
            if (QChar::isSurrogate(c))
                return false;
            out[i] = QChar::toCaseFolded(c);
        }
    }
    return true;
}

} // namespace

void TopicListBox::sortTopics(QStringList& lines)
{
    std::vector<QString> keys(std::size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!foldedKey(lines[i], keys[std::size_t(i)])) {
            std::sort(lines.begin(), lines.end(), &TopicListBox::lessThan);
            return;
        }
    }
    std::vector<qsizetype> order(std::size_t(lines.size()));
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = qsizetype(i);
    std::sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        const QString& ka = keys[std::size_t(a)];
        const QString& kb = keys[std::size_t(b)];
        if (ka != kb)
            return ka < kb;
        return lines[a] < lines[b];
    });
    keys.clear();
    QStringList sorted;
    sorted.reserve(lines.size());
    for (const qsizetype i : order)
        sorted.append(std::move(lines[i]));
    lines = std::move(sorted);
}

void TopicListBox::clearTopics()
{
    m_wholeTable = 0;
    m_filling = true;
    clear();
    m_filling = false;
}

void TopicListBox::addTopics(const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    QStringList all = count() == 0 ? lines : topics() + lines;
    sortTopics(all);
    m_wholeTable = 0;
    m_filling = true;
    setUpdatesEnabled(false);
    clear();
    addItems(all);
    setUpdatesEnabled(true);
    m_filling = false;
}

bool TopicListBox::replaceTopics(const QStringList& removed, const QStringList& added)
{
    m_wholeTable = 0;
    // The first row whose entry does not sort before 'line' (or, with 'after', the
    // first that sorts after it).
    auto place = [this](const QString& line, bool after) {
        int low = 0, high = count();
        while (low < high) {
            const int mid = low + (high - low) / 2;
            const QString entry = item(mid)->text();
            if (after ? !lessThan(line, entry) : lessThan(entry, line))
                low = mid + 1;
            else
                high = mid;
        }
        return low;
    };
    bool complete = true;
    m_filling = true;
    setUpdatesEnabled(false);
    for (const QString& line : removed) {
        const int row = place(line, false);
        if (row >= count() || item(row)->text() != line) {
            complete = false;
            break;
        }
        delete takeItem(row);
    }
    if (complete) {
        for (const QString& line : added)
            insertItem(place(line, true), line);
    }
    clearSelection();
    setCurrentRow(-1);
    scrollToTop();
    horizontalScrollBar()->setValue(0);
    setUpdatesEnabled(true);
    m_filling = false;
    return complete;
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
