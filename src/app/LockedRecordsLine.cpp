/*
 * Keeps a label below the topic list showing how many records in the data folder are still
 * encrypted. A folder watcher feeds a 100 ms single-shot timer whose timeout runs update(), which
 * recounts, sets and shows or hides the label, and moves the watch to the current folder. A Show
 * event on the main window also recounts, but only once some update() has put a folder under
 * watch.
 */
#include "app/LockedRecordsLine.h"

#include "widgets/MainContext.h"
#include "base/DataFolder.h"
#include "base/RunError.h"
#include "protect/LockedRecords.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

namespace quenlark {

namespace {

const QString kObjectName = QStringLiteral("lockedRecordsLine");

} // namespace

QString lockedRecordsText(int count)
{
    // Zero or less gives empty text, which update() turns into a hidden line; 300 gives "300
    // records are still locked (encrypted)".
    if (count <= 0)
        return QString();
    if (count == 1)
        return QStringLiteral("1 record is still locked (encrypted)");
    return QStringLiteral("%1 records are still locked (encrypted)").arg(count);
}

LockedRecordsLine::LockedRecordsLine(MainContext& m) : QObject(m.ui.mainWindow), m_context(m)
{
    setObjectName(kObjectName);
    m_settle.setSingleShot(true);
    m_settle.setInterval(100);
    connect(&m_settle, &QTimer::timeout, this, &LockedRecordsLine::update);
    // Each change restarts the timer, so changes less than 100 ms apart end in a single count, 100
    // ms after the last.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));
    m.ui.mainWindow->installEventFilter(this);
}

void LockedRecordsLine::update()
{
    const QString folder = m_context.app.dataFolder.path();
    watch(folder);
    int count = 0;
    try {
        count = lockedRecordCount(folder);
    } catch (const RunError&) {
        // A folder gone meanwhile holds nothing to count; the commands report it.
    }
    const QString text = lockedRecordsText(count);
    QLabel* line = m_context.ui.lockedRecordsLabel;
    line->setText(text);
    line->setVisible(!text.isEmpty());
}

void LockedRecordsLine::watch(const QString& folder)
{
    if (folder == m_watched)
        return;
    if (!m_watched.isEmpty())
        m_watcher.removePath(m_watched);
    // A path the watcher refuses leaves m_watched empty, so the next update() tries it again, and
    // Show events stop recounting until it succeeds.
    m_watched = m_watcher.addPath(folder) ? folder : QString();
}

bool LockedRecordsLine::eventFilter(QObject* watched, QEvent* event)
{
    // Back from the data location window the data folder may be another.
    if (watched == m_context.ui.mainWindow && event->type() == QEvent::Show && !m_watched.isEmpty())
        update();
    return QObject::eventFilter(watched, event);
}

} // namespace quenlark
