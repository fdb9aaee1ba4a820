#include "store/FolderFollower.h"

#include "widgets/MainContext.h"
#include "base/DataFolder.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorMessage.h"
#include "widgets/TopicListBox.h"
#include "store/EncryptedName.h"
#include "store/StoreCommands.h"
#include "text/TopicLine.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QScrollBar>
#include <QSignalBlocker>

namespace quenlark {

namespace {

const QString kObjectName = QStringLiteral("folderFollower");
// Selects the entry that shows the same record as 'selected' did (by file name: its
// subject may have changed), without announcing it as the user's choice, and keeps the
// list scrolled where it was.
void reselect(TopicListBox* list, const QString& selected, int scroll)
{
    const QSignalBlocker quiet(list);
    const qsizetype gap = topicGapIn(selected);
    if (gap >= 0) {
        // The gap and the file name: the same record whatever its subject now is.
        const QString ending = selected.mid(gap);
        for (int row = 0; row < list->count(); ++row) {
            if (list->topicAt(row).endsWith(ending)) {
                list->setCurrentRow(row);
                break;
            }
        }
    }
    list->verticalScrollBar()->setValue(scroll);
}

} // namespace

FolderFollower::FolderFollower(MainContext& m) : QObject(m.ui.mainWindow), m_context(m)
{
    setObjectName(kObjectName);
    connect(&m_watcher, &FolderWatcher::folderChanged, this, &FolderFollower::follow);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &FolderFollower::follow);
    m.ui.mainWindow->installEventFilter(this);
}

void FolderFollower::watchDataFolder()
{
    m_watcher.watch(m_watching ? m_context.app.dataFolder.path() : QString(), m_backend);
}

void FolderFollower::setWatching(bool on)
{
    m_watching = on;
    watchDataFolder();
}

void FolderFollower::setPortableBackend(bool portable)
{
    m_backend = portable ? FolderWatcher::Backend::Portable : FolderWatcher::Backend::Native;
    watchDataFolder();
}

bool FolderFollower::readsOnActivation() const
{
    return !m_watcher.hasChangeNotification();
}

bool FolderFollower::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_context.ui.mainWindow) {
        if (event->type() == QEvent::Show) {
            // The start-up has read the folder, or the data location window may have
            // chosen another one.
            watchDataFolder();
            if (!m_lastRead.isValid())
                m_lastRead.start();
        } else if (event->type() == QEvent::WindowActivate && readsOnActivation()) {
            if (!m_lastRead.isValid() || m_lastRead.elapsed() >= m_activationIntervalMs)
                QTimer::singleShot(0, this, &FolderFollower::follow);
        }
    }
    return QObject::eventFilter(watched, event);
}

void FolderFollower::follow()
{
    // A command that waits for an answer in a message box is not interrupted; the
    // folder is read once it is done.
    if (m_following || QApplication::activeModalWidget()) {
        m_retry.start(300);
        return;
    }
    m_retry.stop();
    watchDataFolder();
    // A folder that is gone (a network share that dropped, a drive taken away) is not
    // read: the table keeps what it holds, and the folder is read again once the window
    // is activated while it is back.
    if (!QFileInfo(m_context.app.dataFolder.path()).isDir())
        return;
    m_following = true;
    MainControls& ui = m_context.ui;
    TopicListBox* list = ui.topicList;
    const bool showsAll = m_context.listShowsAll;
    const TopicLines result = showsAll ? TopicLines() : list->topicLines();
    const QString selected = list->selectedTopic();
    const int scroll = list->verticalScrollBar()->value();
    QSet<QString> listedBefore;
    for (int row = 0; row < m_context.app.table.count(); ++row)
        listedBefore.insert(m_context.app.table.fileName(row));
    std::optional<RunError> failure;
    std::vector<SkippedFile> skipped;
    {
        const QSignalBlocker quiet(list);
        try {
            followFolderChanges(m_context, skipped);
        } catch (const RunError& error) {
            failure = error;
        }
        if (!showsAll)
            list->showSortedTopics(result);
    }
    m_context.listShowsAll = showsAll;
    reselect(list, selected, scroll);
    m_lastRead.start();
    ++m_followCount;
    m_following = false;

    if (!failure) {
        m_lastErrorShown.clear();
        reportLockedElsewhere(listedBefore);
        reportSkipped(skipped);
        return;
    }
    // Most often a file still being written by the other program: try again shortly,
    // and tell the user only when it stays unreadable (once for the same failure).
    if (++m_failedTries < 3) {
        m_retry.start(1000);
        return;
    }
    m_failedTries = 0;
    const QString text = failure->description();
    if (text == m_lastErrorShown)
        return;
    m_lastErrorShown = text;
    showErrorMessage(m_context.app.dialogs, ui.mainWindow, *failure);
}

namespace {

// Whether two stamps of one file name say the file is the same: its identity, size and
// times (whether the stamp had settled yet does not matter here).
bool sameFile(const FileStamp& a, const FileStamp& b)
{
    return a.size == b.size && a.modifiedNs == b.modifiedNs && a.changeNs == b.changeNs &&
           a.inode == b.inode && a.device == b.device;
}

} // namespace

QString lockedElsewhereText(int count)
{
    return QStringLiteral(
               "%1 of the listed records were locked (encrypted) by another computer or another "
               "copy of this program that shares this data folder, so they are no longer listed here. "
               "Nothing was lost: they will come back to this list when that computer restores them "
               "with its password.")
        .arg(count);
}

void FolderFollower::reportLockedElsewhere(const QSet<QString>& listedBefore)
{
    const QString folder = m_context.app.dataFolder.path();
    // Records told of before that are back (or whose encrypted file went) are forgotten,
    // so that a later locking is told again.
    for (auto it = m_lockedElsewhere.begin(); it != m_lockedElsewhere.end();) {
        if (QFileInfo::exists(folder + encryptedName(*it)))
            ++it;
        else
            it = m_lockedElsewhere.erase(it);
    }
    QSet<QString> listedNow;
    for (int row = 0; row < m_context.app.table.count(); ++row)
        listedNow.insert(m_context.app.table.fileName(row));
    // A record gone in the reading before this one counts too: a sync tool may remove
    // the plain file before the encrypted one arrives.
    QSet<QString> vanished = m_recentlyVanished;
    for (const QString& name : listedBefore) {
        if (!listedNow.contains(name))
            vanished.insert(name);
    }
    m_recentlyVanished.clear();
    int locked = 0;
    for (const QString& name : std::as_const(vanished)) {
        if (listedNow.contains(name) || m_lockedElsewhere.contains(name))
            continue;
        if (!QFileInfo::exists(folder + encryptedName(name))) {
            m_recentlyVanished.insert(name);
            continue;
        }
        ++locked;
        m_lockedElsewhere.insert(name);
    }
    // Once for each locking: the records of one run often arrive in several readings.
    if (locked == 0 || m_lockedElsewhere.size() > locked)
        return;
    m_context.app.dialogs.message(m_context.ui.mainWindow, lockedElsewhereText(locked),
                                  QStringLiteral("Attention!"));
}

void FolderFollower::reportSkipped(const std::vector<SkippedFile>& skipped)
{
    // Each file is told of once, and again only once it has changed.
    std::vector<const SkippedFile*> fresh;
    for (const SkippedFile& file : skipped) {
        const auto told = m_skippedTold.constFind(file.name);
        if (told == m_skippedTold.cend() || !sameFile(*told, file.stamp))
            fresh.push_back(&file);
    }
    // Most often a file still being written by the other program: look again shortly,
    // and tell the user only when it stays unreadable.
    if (!fresh.empty() && ++m_failedTries < 3) {
        m_retry.start(1000);
        return;
    }
    m_failedTries = 0;
    // Files that read again (or went) are forgotten, so that a later damage is told.
    QHash<QString, FileStamp> told;
    for (const SkippedFile& file : skipped)
        told.insert(file.name, file.stamp);
    m_skippedTold = std::move(told);
    if (fresh.empty())
        return;
    QString text = fresh.front()->description;
    if (fresh.size() > 1)
        text += QStringLiteral(", nor were ") + QString::number(fresh.size() - 1) +
                QStringLiteral(" more such files");
    text += QStringLiteral("; the other records stay listed");
    showErrorMessage(m_context.app.dialogs, m_context.ui.mainWindow, RunError(fresh.front()->number, text));
}

void noteFolderReading(MainContext& m)
{
    m.listShowsAll = true;
    if (FolderFollower* f = m.follower) {
        f->watchDataFolder();
        f->watcher().discardPending();
    }
}

void startNamingChanges(MainContext& m)
{
    if (FolderFollower* f = m.follower) {
        f->watchDataFolder();
        f->watcher().takeChangedNames();
    }
}

namespace {

// The follower's watcher when it watches the current data folder.
FolderWatcher* dataFolderWatcher(MainContext& m)
{
    FolderFollower* f = m.follower;
    if (!f || f->watcher().folder() != m.app.dataFolder.path())
        return nullptr;
    return &f->watcher();
}

} // namespace

std::optional<QSet<QString>> changedRecordNames(MainContext& m)
{
    FolderWatcher* watcher = dataFolderWatcher(m);
    return watcher ? watcher->takeChangedNames() : std::nullopt;
}

std::optional<QSet<QString>> recordNamesChangedSoFar(MainContext& m)
{
    FolderWatcher* watcher = dataFolderWatcher(m);
    return watcher ? watcher->changedNamesSoFar() : std::nullopt;
}

} // namespace quenlark
