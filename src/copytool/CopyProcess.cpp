#include "copytool/CopyProcess.h"

#include "base/DataFolder.h"
#include "base/FileAccess.h"
#include "base/KeepAlive.h"
#include "base/RunError.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QTemporaryFile>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_LINUX
#include <cerrno>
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

int copyMatchingFiles(const QString& from, const QString& to, const FilePattern& pattern)
{
    int copied = 0;
    for (const QString& name : listFiles(from, pattern)) {
        keepAlive();
        copyFileAtomically(from + name, to + name);
        ++copied;
    }
    return copied;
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

// Where the system has them: the copy is written into an unnamed file in the target's
// folder and given its name only when complete (one directory operation per file). A
// target that exists already, a file system without unnamed files, and every failure
// are left to the general way, which then meets and reports the failure itself; an
// unnamed file that is not linked vanishes when it is closed, so nothing is left.
Fast copyThroughUnnamedFile(const QString& source, const QString& target)
{
    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing
    {
    };
    if (::lstat(targetName.constData(), &existing) == 0 || errno != ENOENT)
        return Fast::NotAvailable;
    const Descriptor in(::open(QFile::encodeName(source).constData(), O_RDONLY | O_CLOEXEC));
    if (in.fd < 0)
        return Fast::NotAvailable;
    struct stat info
    {
    };
    if (::fstat(in.fd, &info) != 0)
        return Fast::NotAvailable;
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const Descriptor out(::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (out.fd < 0)
        return Fast::NotAvailable;
    // The bytes: in the kernel where it can, else through a buffer.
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
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(out.fd);
    // Fails when the name was taken meanwhile or /proc is not there.
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, targetName.constData(), AT_SYMLINK_FOLLOW) != 0)
        return Fast::NotAvailable;
    return Fast::Copied;
}

#endif

} // namespace

void copyFileAtomically(const QString& source, const QString& target)
{
#ifdef Q_OS_LINUX
    if (copyThroughUnnamedFile(source, target) == Fast::Copied)
        return;
#endif
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw RunError::fromFile(in, source, RunError::Access::Read);
    // The copy is written beside the target under a hidden name and takes the target's
    // name only when complete; the temporary is removed on every failure. (No flush to
    // disk per file: that made a copy of many small records a hundred times slower.)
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

} // namespace quenlark
