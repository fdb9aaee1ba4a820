#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <memory>
#include <optional>

class QFileSystemWatcher;

namespace quenlark {

// Tells when record files of one folder were added, changed, removed or renamed by
// anyone. Only names that match the record pattern count; a burst of changes (a sync
// tool catching up) is announced once, shortly after it calms down, and at the latest
// about a second after its first change. Nothing runs while nothing changes: the
// operating system's change notification wakes the program, there is no polling.
//
// The program's own writes are told apart by discardPending(): called after the
// program has written and before it reads the folder again, it drops every change seen
// so far, since the reading that follows sees them anyway.
class FolderWatcher : public QObject
{
    Q_OBJECT
public:
    enum class Backend { Native, Portable };

    explicit FolderWatcher(QObject* parent = nullptr);
    ~FolderWatcher() override;

    // Watches 'folder' (an empty path stops watching). Watching the same folder again
    // keeps what is pending. On Linux the native backend reads inotify itself, so that
    // changes inside existing files are seen too and the program's own changes can be
    // dropped exactly. Elsewhere, or with Backend::Portable, QFileSystemWatcher watches
    // the folder, and a change is announced only when the folder's names, sizes and
    // times differ from what they were at the last discardPending().
    void watch(const QString& folder, Backend backend = Backend::Native);
    QString folder() const { return m_folder; }

    // False where the folder's file system gives no change notification (network file
    // systems) or the watch could not be set up: the owner then re-reads on its own
    // occasions (the window activated again).
    bool hasChangeNotification() const { return m_notifying && !m_lost; }

    // Drops every change seen until now, including those the system has queued but not
    // yet delivered.
    void discardPending();
    bool hasPending() const { return m_timer.isActive(); }

    // The names of record files changed (made, written, renamed, removed, touched) since
    // the last call, when the watcher can vouch that no change went unseen in between:
    // the native watch on a file system that notifies, running since before that call,
    // with nothing lost (no overflow of the system's queue, the folder still there).
    // Otherwise nothing (the caller looks at every file); each call starts the naming
    // anew, so that the first one after watch() answers nothing.
    std::optional<QSet<QString>> takeChangedNames();
    // The names takeChangedNames() would give now, with the naming going on as it is: for
    // a reader that answers from what the last taker read (a search).
    std::optional<QSet<QString>> changedNamesSoFar();

    // Quiet time after the last change and longest wait after the first one.
    static constexpr int QuietMs = 100;
    static constexpr int LongestWaitMs = 1000;

    // Whether changes in 'folder' are announced by its file system (false for NFS, SMB,
    // FUSE mounts and the like, where other machines' changes are not reported).
    static bool fileSystemNotifies(const QString& folder);

Q_SIGNALS:
    // Record files of the folder changed; emitted once per burst.
    void folderChanged();

private:
    void noteChange();
    void fire();
    void stop();
    void watchPortable();
    bool watchNative();
    void readNativeEvents(bool announce);
    // Whether no change can go unseen: the native watch, on a file system that notifies,
    // with nothing lost.
    bool vouches() const { return m_native && m_notifying && !m_lost; }

    QString m_folder;
    Backend m_backend = Backend::Native;
    bool m_notifying = false;
    bool m_lost = false; // the folder itself went away (or was unmounted): watch it anew
    QTimer m_timer;
    QElapsedTimer m_firstChange;
    struct Native;
    std::unique_ptr<Native> m_native;
    QFileSystemWatcher* m_portable = nullptr;
    QByteArray m_portableState; // names, sizes and times at the last discardPending()
    bool m_naming = false;      // m_named holds every change since takeChangedNames()
    QSet<QString> m_named;
};

} // namespace quenlark
