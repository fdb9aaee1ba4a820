#include "copytool/CopyProcess.h"

#include "base/DataFolder.h"
#include "base/FileAccess.h"
#include "base/KeepAlive.h"
#include "base/RunError.h"
#include "base/Workers.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSet>
#include <QTemporaryFile>
#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quenlark {

namespace {

const QString kAttention = QStringLiteral("Attention!");

std::filesystem::path fsPath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

constexpr Qt::CaseSensitivity kFileNameCase =
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    Qt::CaseInsensitive;
#else
    Qt::CaseSensitive;
#endif

enum class Outcome { Done, StoppedByUser };

// A temporary file whose writes go straight to the file system, so that a write that
// fails says why (a buffered one that fails at the flush only says that it failed).
class UnbufferedTemporaryFile : public QTemporaryFile
{
public:
    using QTemporaryFile::QTemporaryFile;
    bool openUnbuffered() { return QTemporaryFile::open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
};

// Steps 1 to 8 of Start Copy; the reminder follows unless the user stopped the copy.
Outcome copySteps(const CopyRequest& r, const CopyFeedback& f, QString& destination)
{
    if (r.to.isEmpty()) {
        f.tell(QStringLiteral("You need to choose a location to copy files to!"), kAttention);
        return Outcome::Done;
    }
    destination = DataFolder::withTrailingSeparator(r.to);
    if (r.from.isEmpty()) {
        f.tell(QStringLiteral("You need to choose a location to copy files from!"), kAttention);
        return Outcome::Done;
    }
    const QString source = DataFolder::withTrailingSeparator(r.from);
    // Copying a folder onto itself copies nothing, and with the clean-up it would first
    // delete the very records it was asked to copy.
    if (isSameFolder(source, destination)) {
        f.tell(QStringLiteral("The From and To folders are the same folder - choose another folder to copy "
                              "files to!"),
               kAttention);
        return Outcome::Done;
    }
    if (r.clearDestination) {
        const QString warning = QStringLiteral("**WARNING** - You will be deleting all files in ") +
                                destination +
                                QStringLiteral(" before you start copying files.  Are you sure?");
        if (!f.ask(warning, QStringLiteral("Are you absolutely sure?"))) {
            f.tell(QStringLiteral("File copy process stopped!"), kAttention);
            return Outcome::StoppedByUser;
        }
        f.setBusy(true);
        deleteRecordFiles(destination);
        f.setBusy(false);
    }
    const FilePattern pattern = copyPattern(r.flagged, r.unflagged);
    f.setBusy(true);
    if (!QFileInfo(destination).isDir())
        throw RunError::pathNotFound(destination);
    copyMatchingFiles(source, destination, pattern);
    f.tell(QStringLiteral("Backup complete!"), QStringLiteral("Attention"));
    f.setBusy(false);
    return Outcome::Done;
}

bool isDataFolder(const QString& destination, const QString& dataFolderShown)
{
    if (destination.isEmpty() || dataFolderShown.isEmpty())
        return false;
    return destination.compare(dataFolderShown, kFileNameCase) == 0 ||
           isSameFolder(destination, dataFolderShown);
}

} // namespace

void startCopy(const CopyRequest& request, const CopyFeedback& feedback)
{
    QString destination;
    try {
        if (copySteps(request, feedback, destination) == Outcome::StoppedByUser)
            return;
    } catch (const RunError& error) {
        feedback.setBusy(false);
        // The common error message of the command handlers.
        feedback.tell(error.messageText(), kAttention);
    }
    if (isDataFolder(destination, request.dataFolderShown)) {
        feedback.tell(QStringLiteral("Reminder: If you copied files into your current data folder, you will "
                                     "need to restart the program when you return to it."),
                      QStringLiteral("Attention"));
    }
}

FilePattern copyPattern(bool flagged, bool unflagged)
{
    if (flagged && unflagged)
        return FilePattern::records();
    if (flagged)
        return FilePattern(QStringLiteral("*.acp"));
    if (unflagged)
        return FilePattern(QStringLiteral("*.acc"));
    return FilePattern(QStringLiteral("*"));
}

bool isSameFolder(const QString& a, const QString& b)
{
    std::error_code error;
    return std::filesystem::equivalent(fsPath(a), fsPath(b), error) && !error;
}

void deleteRecordFiles(const QString& folder)
{
    for (const QString& name : listFiles(folder, FilePattern::records()))
        deleteFile(folder + name);
}

QString createFolder(const QString& parent, const QString& name)
{
    if (!QFileInfo(parent).isDir())
        throw RunError::pathNotFound(parent);
    const QString folder = DataFolder::withTrailingSeparator(parent) + name;
    if (QFileInfo::exists(folder))
        throw RunError(RunError::PathFileAccessError, QStringLiteral("Path/File access error: ") +
                                                          QDir::toNativeSeparators(folder) +
                                                          QStringLiteral(" exists already"));
    if (!QDir(parent).mkdir(name))
        throw RunError(RunError::PathFileAccessError,
                       QStringLiteral("Path/File access error: cannot create ") +
                           QDir::toNativeSeparators(folder));
    return folder;
}

namespace {

// The general way, on every system: the copy is written beside the target under a
// hidden name and takes the target's name only when complete; the temporary is removed
// on every failure. (No flush to disk per file: that made a copy of many small records a
// hundred times slower.)
void copyThroughHiddenTemporary(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw RunError::fromFile(in, source, RunError::Access::Read);
    const QFileInfo targetInfo(target);
    UnbufferedTemporaryFile out(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName() +
                                QStringLiteral(".XXXXXX"));
    if (!out.openUnbuffered())
        throw RunError::fromFile(out, target, RunError::Access::Write);
    constexpr qint64 kChunk = 256 * 1024;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            throw RunError::fromFile(in, source, RunError::Access::Read);
        writeAll(out, chunk, target);
    }
    if (in.error() != QFileDevice::NoError)
        throw RunError::fromFile(in, source, RunError::Access::Read);
    if (!out.flush())
        throw RunError::fromFile(out, target, RunError::Access::Write);
    // A backup keeps the record's permissions and the time it was last written.
    out.setPermissions(in.permissions());
    out.setFileTime(in.fileTime(QFileDevice::FileModificationTime), QFileDevice::FileModificationTime);
    out.close();
    std::error_code error;
    std::filesystem::rename(fsPath(out.fileName()), fsPath(target), error);
    if (error)
        throw RunError(RunError::PathFileAccessError,
                       QStringLiteral("Path/File access error: ") + QDir::toNativeSeparators(target) +
                           QStringLiteral(" (") + QString::fromStdString(error.message()) + u')');
    out.setAutoRemove(false);
}

#ifdef Q_OS_LINUX

// A file descriptor closed when it goes out of scope.
struct Descriptor
{
    int fd = -1;
    explicit Descriptor(int f) : fd(f) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
};

enum class Fast { Copied, NotAvailable };

// Where the system has them: the copy is written into an unnamed file in the target
// folder (open as 'toFolder') and given its name only when complete, so a copy costs one
// directory operation. The source is opened by 'sourceName' in 'fromFolder' (a folder
// descriptor, or AT_FDCWD with a whole path). The caller has seen that the target name
// is free; a name taken meanwhile, a file system without unnamed files and every
// failure are left to the general way, which then meets and reports the failure itself.
// An unnamed file that is not linked vanishes when it is closed, so nothing is left.
Fast copyThroughUnnamedFile(int fromFolder, const char* sourceName, int toFolder, const char* targetName)
{
    const Descriptor in(::openat(fromFolder, sourceName, O_RDONLY | O_CLOEXEC));
    if (in.fd < 0)
        return Fast::NotAvailable;
    struct stat info
    {
    };
    if (::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return Fast::NotAvailable;
    const Descriptor out(::openat(toFolder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (out.fd < 0)
        return Fast::NotAvailable;
    // The bytes: in the kernel where it can, else through a buffer; to the end of the
    // file as it is read, not as it was when opened.
    bool inKernel = true;
    for (;;) {
        ssize_t n = -1;
        if (inKernel) {
            n = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, 1 << 30, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                inKernel = false;
                continue;
            }
            if (n < 0)
                return Fast::NotAvailable;
        } else {
            char buffer[64 * 1024];
            n = ::read(in.fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return Fast::NotAvailable;
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out.fd, buffer + done, size_t(n - done));
                if (w < 0 && errno == EINTR)
                    continue;
                if (w <= 0)
                    return Fast::NotAvailable;
                done += w;
            }
        }
        if (n == 0)
            break;
    }
    // A backup keeps the record's permissions and the time it was last written.
    if (::fchmod(out.fd, info.st_mode & 0777) != 0)
        return Fast::NotAvailable;
    const timespec times[2] = {{0, UTIME_OMIT}, info.st_mtim};
    if (::futimens(out.fd, times) != 0)
        return Fast::NotAvailable;
    char self[32];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", out.fd);
    // Fails when the name was taken meanwhile or /proc is not there.
    if (::linkat(AT_FDCWD, self, toFolder, targetName, AT_SYMLINK_FOLLOW) != 0)
        return Fast::NotAvailable;
    return Fast::Copied;
}

// The two folders of a copy of many files, opened once, and the names the target folder
// held when the copy began: each file is then opened by its bare name, and the unnamed
// file is tried only where the name is free. Where a folder cannot be opened every file
// takes the general way, which reports why.
class CopyFolders
{
public:
    CopyFolders(const QString& from, const QString& to)
        : m_from(::open(QFile::encodeName(from).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          m_to(::open(QFile::encodeName(to).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (!usable())
            return;
        // A second descriptor for the listing: closing the listing closes it.
        DIR* listing = ::fdopendir(::openat(m_to.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (listing == nullptr) {
            m_listed = false;
            return;
        }
        while (const dirent* entry = ::readdir(listing))
            m_taken.insert(QByteArray(entry->d_name));
        ::closedir(listing);
    }

    bool usable() const { return m_from.fd >= 0 && m_to.fd >= 0; }

    Fast copy(const QByteArray& name) const
    {
        if (!usable() || !m_listed || m_taken.contains(name))
            return Fast::NotAvailable;
        return copyThroughUnnamedFile(m_from.fd, name.constData(), m_to.fd, name.constData());
    }

private:
    Descriptor m_from;
    Descriptor m_to;
    bool m_listed = true;
    QSet<QByteArray> m_taken;
};

#else

// Without unnamed files every copy takes the general way.
class CopyFolders
{
public:
    CopyFolders(const QString&, const QString&) {}
    enum class Fast { Copied, NotAvailable };
    Fast copy(const QByteArray&) const { return Fast::NotAvailable; }
};
using Fast = CopyFolders::Fast;

#endif

// How many files a thread takes at a time, and from how many files on more than one
// thread is worth it.
constexpr qsizetype kFilesAtOnce = 16;
constexpr qsizetype kFilesWorthThreads = 64;

int copyThreads(qsizetype files)
{
    if (files < kFilesWorthThreads)
        return 1;
    return int(qBound(1u, std::thread::hardware_concurrency(), 4u));
}

} // namespace

int copyMatchingFiles(const QString& from, const QString& to, const FilePattern& pattern, int threads)
{
    const QStringList names = listFiles(from, pattern);
    if (threads <= 0)
        threads = copyThreads(names.size());
    const CopyFolders folders(from, to);
    // Several files are copied at once. The outcome is the one of copying them in
    // listing order: when a file fails, no file after it is begun any more, every file
    // before it is still copied, and the failure of the first file that failed is the
    // one thrown. (Files after it that were already under way finish whole.)
    std::atomic<qsizetype> firstFailed{names.size()};
    std::atomic<int> copied{0};
    std::mutex mutex;
    std::optional<RunError> failure;
    parallelFor(
        names.size(), threads, kFilesAtOnce,
        [&](qsizetype first, qsizetype last, bool onThisThread) {
            for (qsizetype i = first; i < last; ++i) {
                if (i > firstFailed.load())
                    return;
                const QString& name = names[i];
                try {
                    if (folders.copy(QFile::encodeName(name)) != Fast::Copied)
                        copyThroughHiddenTemporary(from + name, to + name);
                    ++copied;
                } catch (const RunError& error) {
                    const std::lock_guard<std::mutex> lock(mutex);
                    if (i < firstFailed.load()) {
                        firstFailed = i;
                        failure = error;
                    }
                }
                if (onThisThread)
                    keepAlive();
            }
        },
        [] { keepAlive(); });
    if (failure)
        throw *failure;
    return copied;
}

void copyFileAtomically(const QString& source, const QString& target)
{
#ifdef Q_OS_LINUX
    const QFileInfo targetInfo(target);
    const Descriptor folder(
        ::open(QFile::encodeName(targetInfo.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const QByteArray targetName = QFile::encodeName(targetInfo.fileName());
    struct stat existing
    {
    };
    if (folder.fd >= 0 && ::fstatat(folder.fd, targetName.constData(), &existing, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == ENOENT &&
        copyThroughUnnamedFile(AT_FDCWD, QFile::encodeName(source).constData(), folder.fd,
                               targetName.constData()) == Fast::Copied)
        return;
#endif
    copyThroughHiddenTemporary(source, target);
}

} // namespace quenlark
