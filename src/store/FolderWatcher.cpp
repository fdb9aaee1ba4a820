/*
 * Watches one folder for changes to record files and turns each burst of them into one
 * folderChanged signal. watch() first tears down any earlier watch through stop(), then tries a
 * Linux inotify watch and otherwise falls back to QFileSystemWatcher; both lead to noteChange(),
 * which arms the single-shot timer that calls fire(). The inotify reader also gathers the names of
 * changed record files while naming is on, and takeChangedNames() hands them out only when
 * vouches() holds. With the portable backend, fire() compares a snapshot of the folder with the
 * one taken at setup or at discardPending() and stays silent when they match.
 */
#include "store/FolderWatcher.h"

#include "base/FileListing.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStorageInfo>
#include <algorithm>

#ifdef Q_OS_LINUX
#include <QSocketNotifier>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace quenlark {

#ifdef Q_OS_LINUX
// Owns the inotify descriptor and the notifier that reads it; destroying it ends the native watch,
// deleting the notifier before the descriptor is closed.
struct FolderWatcher::Native
{
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    ~Native()
    {
        delete notifier;
        if (fd >= 0)
            ::close(fd);
    }
};
#else
struct FolderWatcher::Native
{
};
#endif

namespace {

// Files the listing takes for records: visible, with an extension beginning with "ac".
bool isRecordName(const QString& name)
{
    // The pattern is built once, on the first call, and shared by every later call.
    static const FilePattern records = FilePattern::records();
    return !name.startsWith(u'.') && records.matches(name);
}

// The record files' names, sizes and modification times, in name order.
QByteArray folderState(const QString& folder)
{
    struct Entry
    {
        QString name;
        qint64 size;
        qint64 modified;
    };
    std::vector<Entry> entries;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (isRecordName(info.fileName()))
            entries.push_back({info.fileName(), info.size(), info.lastModified().toMSecsSinceEpoch()});
    }
    // Sorting makes the snapshot independent of the order the directory is listed in, so two
    // listings of an unchanged folder compare equal byte for byte.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    QByteArray state;
    for (const Entry& e : entries)
        state += e.name.toUtf8() + '\0' + QByteArray::number(e.size) + '\0' + QByteArray::number(e.modified) +
                 '\n';
    return state;
}

} // namespace

FolderWatcher::FolderWatcher(QObject* parent) : QObject(parent)
{
    setObjectName(QStringLiteral("folderWatcher"));
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FolderWatcher::fire);
}

FolderWatcher::~FolderWatcher() = default;

bool FolderWatcher::fileSystemNotifies(const QString& folder)
{
    // Matched by prefix, so a type such as "nfs4" or "fuse.sshfs" counts as remote; an empty or
    // unknown type counts as notifying.
    const QString type = QString::fromLatin1(QStorageInfo(folder).fileSystemType()).toLower();
    // File systems whose files other machines change: the local kernel hears nothing of it.
    static const QStringList remote = {
        QStringLiteral("nfs"),    QStringLiteral("smb"),   QStringLiteral("cifs"),
        QStringLiteral("9p"),     QStringLiteral("afs"),   QStringLiteral("ceph"),
        QStringLiteral("fuse"),   QStringLiteral("sshfs"), QStringLiteral("davfs"),
        QStringLiteral("webdav"), QStringLiteral("afpfs"), QStringLiteral("glusterfs"),
        QStringLiteral("lustre"), QStringLiteral("ncpfs"), QStringLiteral("coda"),
        QStringLiteral("gfs"),    QStringLiteral("ocfs"),  QStringLiteral("vboxsf"),
        QStringLiteral("vmhgfs"), QStringLiteral("prl_fs")};
    return std::none_of(remote.begin(), remote.end(),
                        [&type](const QString& r) { return type.startsWith(r); });
}

void FolderWatcher::stop()
{
    m_timer.stop();
    m_native.reset();
    delete m_portable;
    m_portable = nullptr;
    m_notifying = false;
    m_lost = false;
    m_portableState.clear();
    m_naming = false;
    m_named.clear();
}

void FolderWatcher::watch(const QString& folder, Backend backend)
{
    // Returning here keeps the pending timer and the names gathered so far; a lost watch, another
    // folder or another backend is rebuilt from scratch.
    if (folder == m_folder && backend == m_backend && (m_native || m_portable) && !m_lost)
        return;
    stop();
    m_folder = folder;
    m_backend = backend;
    // Nothing is watched for an empty or missing folder, and since stop() cleared m_notifying,
    // hasChangeNotification() answers false.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    bool watching = backend == Backend::Native && watchNative();
    if (!watching) {
        watchPortable();
        watching = m_portable != nullptr;
    }
    // Notification needs both a working watch and a file system type that is not in the remote
    // list.
    m_notifying = watching && fileSystemNotifies(folder);
}

bool FolderWatcher::watchNative()
{
#ifdef Q_OS_LINUX
    auto native = std::make_unique<Native>();
    // Non-blocking, so the read loop in readNativeEvents ends as soon as the queue is empty
    // instead of waiting for the next event.
    native->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // On any failure, returning drops the unique_ptr, whose destructor closes the descriptor
    // already opened.
    if (native->fd < 0)
        return false;
    // IN_ATTRIB catches a mere touch; IN_ONLYDIR makes adding the watch fail when the path is not
    // a directory.
    const uint32_t mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO |
                          IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (inotify_add_watch(native->fd, QFile::encodeName(m_folder).constData(), mask) < 0)
        return false;
    native->notifier = new QSocketNotifier(native->fd, QSocketNotifier::Read);
    connect(native->notifier, &QSocketNotifier::activated, this, [this] { readNativeEvents(true); });
    m_native = std::move(native);
    return true;
#else
    return false;
#endif
}

void FolderWatcher::readNativeEvents(bool announce)
{
#ifdef Q_OS_LINUX
    if (!m_native)
        return;
    bool relevant = false;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(m_native->fd, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0 && errno == EINTR)
                continue;
            break;
        }
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Each event is a fixed header followed by len bytes of padded name, so the next event
            // starts after both.
            at += ssize_t(sizeof(inotify_event) + event->len);
            // Setting m_lost makes hasChangeNotification() false and makes the next watch() of the
            // same folder rebuild the watch; naming stops, so takeChangedNames() then answers
            // nothing.
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
                relevant = true; // the folder itself went: the watch ends with it
                m_lost = true;
                m_naming = false;
            } else if (event->mask & IN_Q_OVERFLOW) {
                relevant = true; // too much at once: read the folder again
                // Events were dropped by the kernel, so the gathered names can no longer be
                // complete.
                m_naming = false;
            } else if (!(event->mask & IN_ISDIR) && event->len > 0) {
                const QString name = QFile::decodeName(event->name);
                if (isRecordName(name)) {
                    relevant = true;
                    if (m_naming)
                        m_named.insert(name);
                }
            }
        }
    }
    // With announce false (discardPending, takeChangedNames) the queued events are consumed
    // without starting the timer; this is how the program's own writes are dropped.
    if (relevant && announce)
        noteChange();
#else
    Q_UNUSED(announce);
#endif
}

void FolderWatcher::watchPortable()
{
    m_portable = new QFileSystemWatcher(this);
    if (!m_portable->addPath(m_folder)) {
        delete m_portable;
        m_portable = nullptr;
        return;
    }
    // The first snapshot is taken here, so the first fire() has something to compare against.
    m_portableState = folderState(m_folder);
    connect(m_portable, &QFileSystemWatcher::directoryChanged, this, [this] { noteChange(); });
}

void FolderWatcher::discardPending()
{
    readNativeEvents(false);
    m_timer.stop();
    if (m_portable)
        m_portableState = folderState(m_folder);
}

std::optional<QSet<QString>> FolderWatcher::takeChangedNames()
{
    readNativeEvents(false);
    std::optional<QSet<QString>> names;
    // The names are handed out only if naming has run since the previous call with nothing lost;
    // otherwise the caller gets nullopt and must look at every file.
    if (m_naming && vouches())
        names = std::move(m_named);
    m_named.clear();
    // Naming restarts only while the watcher vouches; after stop() m_naming is false, so the first
    // call after watch() returns nothing.
    m_naming = vouches();
    return names;
}

std::optional<QSet<QString>> FolderWatcher::changedNamesSoFar()
{
    readNativeEvents(false);
    // Returns a copy and leaves m_named in place, so a later takeChangedNames() still sees these
    // names.
    if (m_naming && vouches())
        return m_named;
    return std::nullopt;
}

void FolderWatcher::noteChange()
{
    // m_firstChange restarts only when no burst is pending, so it marks the start of the current
    // burst.
    if (!m_timer.isActive())
        m_firstChange.start();
    // Example: with changes every 50 ms from 0 ms, each one resets the timer to 100 ms, until the
    // change at 950 ms leaves 50 ms, so the signal comes at 1000 ms; once the remaining time is
    // negative, qBound gives 0.
    const qint64 left = LongestWaitMs - m_firstChange.elapsed();
    m_timer.start(int(qBound<qint64>(0, left, qint64(QuietMs))));
}

void FolderWatcher::fire()
{
    if (m_portable) {
        const QByteArray state = folderState(m_folder);
        if (state == m_portableState)
            return; // the program's own change, already read
        m_portableState = state;
    }
    // With the native backend the signal is emitted unconditionally.
    Q_EMIT folderChanged();
}

} // namespace quenlark
