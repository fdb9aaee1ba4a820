#pragma once

#include "store/FolderWatcher.h"
#include "store/RecordLoader.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QTimer>
#include <optional>

namespace quenlark {

struct MainContext;

// Keeps the record table in step with the data folder while other programs (a sync
// tool, another copy of this program) change it. When record files were added, changed,
// removed or renamed, the table is read again with ReloadRecords. What the user looks
// at stays put: a topic list that shows every topic is refreshed with its selection
// kept where the record still exists, a search result stays as it is until the next
// search or "Show all", and the subject and body boxes are never touched.
//
// Where the folder's file system reports no changes (network file systems), the folder
// is read again when the main window is activated, at most every few seconds.
class FolderFollower : public QObject
{
    Q_OBJECT
public:
    // Follows the data folder of 'm' for the main window of 'm' (its parent).
    explicit FolderFollower(MainContext& m);

    // Reads the folder again now, as after a change by another program.
    void follow();
    // Watches the current data folder (a no-op when it is already watched).
    void watchDataFolder();

    FolderWatcher& watcher() { return m_watcher; }

    // Where changes are not reported, the folder is read again on activation; the
    // shortest time between two such readings.
    void setActivationIntervalMs(int ms) { m_activationIntervalMs = ms; }
    static constexpr int DefaultActivationIntervalMs = 5000;
    // Watches with the portable backend (for tests of the fall-back).
    void setPortableBackend(bool portable);
    // Stops (or resumes) watching, as where the file system reports no changes.
    void setWatching(bool on);

    // Whether another reading is due shortly (a file still unreadable is looked at again
    // before the user is told, or a message box was open).
    bool readingAgainSoon() const { return m_retry.isActive(); }

    // How many times the folder was read again for changes made elsewhere.
    int followCount() const { return m_followCount; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool readsOnActivation() const;
    // Tells the user once when listed records turned into encrypted files elsewhere.
    void reportLockedElsewhere(const QSet<QString>& listedBefore);
    // Tells the user of the files a reading left out, each once until it changes.
    void reportSkipped(const std::vector<SkippedFile>& skipped);

    MainContext& m_context;
    FolderWatcher m_watcher;
    FolderWatcher::Backend m_backend = FolderWatcher::Backend::Native;
    bool m_watching = true;
    bool m_following = false;
    int m_activationIntervalMs = DefaultActivationIntervalMs;
    QElapsedTimer m_lastRead;
    QTimer m_retry;
    int m_failedTries = 0;
    QString m_lastErrorShown;
    QHash<QString, FileStamp> m_skippedTold;
    QSet<QString> m_lockedElsewhere;
    QSet<QString> m_recentlyVanished;
    int m_followCount = 0;
};

// The message told when records of the shown folder were encrypted elsewhere.
QString lockedElsewhereText(int count);

// The hooks the commands call; each does nothing to a follower where the context has
// none (what the topic list shows is kept in the context all the same).
// The record files changed since the last call, as the folder watcher vouches for them
// (see FolderWatcher::takeChangedNames); nothing when it cannot, or without a follower.
std::optional<QSet<QString>> changedRecordNames(MainContext& m);
// The same names without taking them: the files that may differ from their rows now.
std::optional<QSet<QString>> recordNamesChangedSoFar(MainContext& m);
// Called by the start-up just before it reads the folder: the watch begins then, so
// that every change from there on is named (see changedRecordNames) and the first save
// already looks only at those.
void startNamingChanges(MainContext& m);
// Called by ReloadRecords before it reads: changes seen so far are the program's own
// (or are read now anyway), and the topic list will show every topic.
void noteFolderReading(MainContext& m);

} // namespace quenlark
