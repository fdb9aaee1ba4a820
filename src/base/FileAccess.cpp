#include "base/FileAccess.h"

#include "base/KeepAlive.h"
#include "base/RunError.h"

#include <QDir>
#include <QFile>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace quenlark {

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

FileNotRead notOrdinaryFile(const QString& path)
{
    return FileNotRead(
        RunError::PathFileAccessError,
        QStringLiteral("Path/File access error: ") + shown(path) +
            QStringLiteral(" is not an ordinary file (a folder, a pipe or a device); it was not read"));
}

FileNotRead tooLarge(const QString& path, qint64 size, qint64 maxBytes)
{
    const QLocale c = QLocale::c();
    return FileNotRead(RunError::PathFileAccessError,
                       QStringLiteral("Path/File access error: ") + shown(path) +
                           QStringLiteral(" is too large (") + c.toString(size) +
                           QStringLiteral(" bytes; at most ") + c.toString(maxBytes) +
                           QStringLiteral(" are read); it was not read"));
}

#ifndef Q_OS_UNIX
// The error for a file that could not be opened for reading.
RunError openFailure(QFile& file, const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return info.absoluteDir().exists() ? RunError::fileNotFound(path)
                                           : RunError::pathNotFound(info.absolutePath());
    return RunError::fromFile(file, path, RunError::Access::Read);
}
#endif

// Opens 'path' for reading when it is an ordinary file (following links) and returns its
// size. A pipe is opened without waiting for a writer and then refused.
qint64 openOrdinaryFile(QFile& file, const QString& path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink())
            throw info.absoluteDir().exists() ? RunError::fileNotFound(path)
                                              : RunError::pathNotFound(info.absolutePath());
        if (error == EACCES || error == EPERM)
            throw RunError::permissionDenied(path);
        if (error == ENXIO) // a socket, or a device with nothing behind it
            throw notOrdinaryFile(path);
        throw RunError(RunError::PathFileAccessError, QStringLiteral("Cannot open ") + shown(path) +
                                                          QStringLiteral(": ") +
                                                          QString::fromLocal8Bit(std::strerror(error)));
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw notOrdinaryFile(path);
    }
    if (!file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw RunError::fromFile(file, path, RunError::Access::Read);
    }
    return qint64(st.st_size);
#else
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw notOrdinaryFile(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw openFailure(file, path);
    return file.size();
#endif
}

// Reads at most 'limit' bytes. 'expected' is the size the file had when it was opened;
// one byte more is asked for, so that a file that grew since shows as longer.
QByteArray readUpTo(QFile& file, const QString& path, qint64 expected, qint64 limit)
{
    QByteArray bytes(qMin(expected + 1, limit), Qt::Uninitialized);
    qint64 got = 0;
    while (got < limit) {
        if (got == bytes.size())
            bytes.resize(qMin(limit, qMax<qint64>(2 * got, got + 4096)));
        const qint64 n = file.read(bytes.data() + got, bytes.size() - got);
        if (n < 0)
            throw RunError::fromFile(file, path, RunError::Access::Read);
        if (n == 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

#ifdef Q_OS_UNIX
RunError writeFailure(int error, const QString& path)
{
    return RunError::fromErrno(error, path, RunError::Left::Unchanged);
}

bool syncData(int fd)
{
#if defined(Q_OS_LINUX)
    return ::fdatasync(fd) == 0;
#else
    return ::fsync(fd) == 0;
#endif
}
#endif

} // namespace

#ifdef Q_OS_UNIX
FileVersion versionOf(const struct stat& st)
{
#if defined(Q_OS_DARWIN)
    const auto& m = st.st_mtimespec;
    const auto& c = st.st_ctimespec;
#else
    const auto& m = st.st_mtim;
    const auto& c = st.st_ctim;
#endif
    FileVersion version;
    version.device = quint64(st.st_dev);
    version.inode = quint64(st.st_ino);
    version.links = quint64(st.st_nlink);
    version.size = qint64(st.st_size);
    version.modifiedNs = qint64(m.tv_sec) * 1'000'000'000 + m.tv_nsec;
    version.changeNs = qint64(c.tv_sec) * 1'000'000'000 + c.tv_nsec;
    return version;
}
#endif

void writeAll(QFileDevice& out, const QByteArray& bytes, const QString& name)
{
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = out.write(bytes.constData() + done, bytes.size() - done);
        if (n < 0 || (n == 0 && out.error() != QFileDevice::NoError))
            throw RunError::fromFile(out, name, RunError::Access::Write);
        if (n == 0)
            throw RunError::fromErrno(ENOSPC, name);
        done += n;
    }
}

#ifdef Q_OS_UNIX
namespace {

// Writes all of 'size' bytes by as many steps as the system takes, each a call of
// 'step(data, count)' that returns what write() returns. A step that takes no byte is a
// full disk: there is no more room on some devices.
template <typename Step> bool writeInSteps(const char* data, qint64 size, Step&& step)
{
    while (size > 0) {
        const ssize_t n = step(data, size_t(qMin<qint64>(size, kLargestSystemWrite)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

bool writeAll(int fd, const char* data, qint64 size)
{
    return writeInSteps(data, size,
                        [fd](const char* from, size_t count) { return ::write(fd, from, count); });
}

bool writeAllAt(int fd, const char* data, qint64 size, qint64 offset)
{
    return writeInSteps(data, size, [fd, &offset](const char* from, size_t count) {
        const ssize_t n = ::pwrite(fd, from, count, off_t(offset));
        if (n > 0)
            offset += n;
        return n;
    });
}

qsizetype readAllAt(int fd, char* to, qsizetype count, qint64 offset)
{
    qsizetype have = 0;
    while (have < count) {
        const ssize_t n = ::pread(fd, to + have, size_t(count - have), off_t(offset + have));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        have += n;
    }
    return have;
}
#endif

QByteArray readFileStart(const QString& path, qint64 maxBytes, qint64* fileSize)
{
    QFile file;
    const qint64 size = openOrdinaryFile(file, path);
    if (fileSize)
        *fileSize = size;
    return readUpTo(file, path, size, maxBytes);
}

SmallFileFound readSmallFile(int folderFd, const QString& folderPath, const QString& name,
                             const SmallFileRule& rule, QByteArray& bytes, FileVersion* version,
                             std::optional<RunError>* failure)
{
#ifdef Q_OS_UNIX
    const auto failed = [&](int error) {
        if (failure)
            *failure = RunError::fromErrno(error, folderPath + name);
        return SmallFileFound::Failed;
    };
    const bool relative = folderFd >= 0;
    const QByteArray encoded = QFile::encodeName(relative ? name : folderPath + name);
    constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
#ifdef O_NOATIME
    // Reading a record is no reason to write its inode back to the disk; only the file's
    // owner may ask for that, so another's file is opened the ordinary way.
    int fd = ::openat(relative ? folderFd : AT_FDCWD, encoded.constData(), kFlags | O_NOATIME);
    if (fd < 0 && errno == EPERM)
        fd = ::openat(relative ? folderFd : AT_FDCWD, encoded.constData(), kFlags);
#else
    const int fd = ::openat(relative ? folderFd : AT_FDCWD, encoded.constData(), kFlags);
#endif
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return SmallFileFound::Missing;
        if (error == ELOOP || error == ENXIO || error == EISDIR)
            return SmallFileFound::Foreign;
        return failed(error);
    }
    const auto closed = [fd](SmallFileFound found) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return found;
    };
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return closed(failed(errno));
    if (!S_ISREG(st.st_mode) || (rule.oneNameOnly && st.st_nlink != 1))
        return closed(SmallFileFound::Foreign);
    if (st.st_size > rule.maxBytes)
        return closed(SmallFileFound::TooLarge);
    if (version)
        *version = versionOf(st);
    if (rule.headBytes >= 0) {
        bytes.resize(qsizetype(qMin<qint64>(rule.headBytes, st.st_size)));
        const qsizetype n = readAllAt(fd, bytes.data(), bytes.size(), 0);
        if (n < 0)
            return closed(failed(errno));
        bytes.truncate(n);
        return closed(SmallFileFound::Read);
    }
    // One byte more than the file's size is asked for, so that a file grown since its
    // status was taken is read to its new end (or found over the cap).
    bytes.resize(qsizetype(st.st_size) + 1);
    // Most files hold just what their status says, and one read tells so: it stops at
    // the file's end with exactly those bytes. Any other answer (a file grown or cut since,
    // a read cut short) goes on reading to the end.
    ssize_t first = -1;
#if defined(Q_OS_LINUX) && defined(RWF_NOWAIT)
    if (rule.waitedForDisk) {
        // Asked first to take only what memory holds: "would wait" means the disk.
        iovec whole{bytes.data(), size_t(bytes.size())};
        do
            first = ::preadv2(fd, &whole, 1, 0, RWF_NOWAIT);
        while (first < 0 && errno == EINTR);
        if (first < 0 && errno == EAGAIN)
            *rule.waitedForDisk = true;
        if (first < 0 && (errno == EAGAIN || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL))
            first = -1; // read the ordinary way below
        else if (first < 0)
            return closed(failed(errno));
        else if (first < ssize_t(st.st_size)) {
            *rule.waitedForDisk = true; // only part was in memory: all of it the ordinary way
            first = -1;
        }
    }
#endif
    if (first < 0) {
        do
            first = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
        while (first < 0 && errno == EINTR);
    }
    if (first < 0)
        return closed(failed(errno));
    qsizetype have = qsizetype(first);
    if (have == st.st_size) {
        bytes.truncate(have);
        return closed(SmallFileFound::Read);
    }
    for (;;) {
        if (have == bytes.size()) { // longer than its status said
            if (have > rule.maxBytes) {
                bytes.clear();
                return closed(SmallFileFound::TooLarge);
            }
            bytes.resize(qMin<qint64>(rule.maxBytes + 1, have + 4096));
        }
        const qsizetype want = bytes.size() - have;
        const qsizetype n = readAllAt(fd, bytes.data() + have, want, have);
        if (n < 0)
            return closed(failed(errno));
        have += n;
        if (n < want)
            break; // the file's end
    }
    bytes.truncate(have);
    return closed(SmallFileFound::Read);
#else
    // No hard-link count here: a symbolic link, junction or shortcut is what can be seen.
    Q_UNUSED(folderFd);
    const QString path = folderPath + name;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return SmallFileFound::Missing;
    if (info.isSymLink() || info.isJunction() || info.isShortcut() || !info.isFile())
        return SmallFileFound::Foreign;
    if (info.size() > rule.maxBytes)
        return SmallFileFound::TooLarge;
    if (version) {
        *version = FileVersion();
        version->size = info.size();
        version->modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1000000;
        version->changeNs = version->modifiedNs;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (failure)
            *failure = RunError::fromFile(file, path, RunError::Access::Read);
        return SmallFileFound::Failed;
    }
    bytes = file.read(rule.headBytes >= 0 ? rule.headBytes : rule.maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        if (failure)
            *failure = RunError::fromFile(file, path, RunError::Access::Read);
        return SmallFileFound::Failed;
    }
    if (rule.headBytes < 0 && bytes.size() > rule.maxBytes) {
        bytes.clear();
        return SmallFileFound::TooLarge;
    }
    return SmallFileFound::Read;
#endif
}

QByteArray readWholeFile(const QString& path, qint64 maxBytes)
{
    keepAlive();
    QFile file;
    const qint64 size = openOrdinaryFile(file, path);
    if (size > maxBytes)
        throw tooLarge(path, size, maxBytes);
    QByteArray bytes = readUpTo(file, path, size, maxBytes + 1);
    if (bytes.size() > maxBytes)
        throw tooLarge(path, bytes.size(), maxBytes);
    return bytes;
}

void writeWholeFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir())
        throw RunError::pathNotFound(folder);
#ifdef Q_OS_UNIX
    // The temporary is hidden and its extension is no record's, so a left-over (after a
    // crash) is never taken for a record.
    const QByteArray finalName = QFile::encodeName(target.absoluteFilePath());
    QByteArray tempName;
    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        tempName = QFile::encodeName(folder + QStringLiteral("/.") + target.fileName() + u'.' +
                                     QString::number(QRandomGenerator::global()->generate64(), 36) +
                                     QStringLiteral(".tmp"));
        fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && (errno != EEXIST || attempt >= 16))
            throw writeFailure(errno, path);
    }
    // The new file keeps the permissions of the one it replaces (not of a link's target).
    struct stat old
    {
    };
    if (::lstat(finalName.constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd, old.st_mode & 07777);
    const bool written = writeAll(fd, bytes.constData(), bytes.size()) && syncData(fd);
    int error = written ? 0 : errno;
    if (::close(fd) != 0 && written)
        error = errno;
    if (error == 0 && ::rename(tempName.constData(), finalName.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(tempName.constData());
        throw writeFailure(error, path);
    }
#else
    // Unbuffered, so that a failed write shows at once and not only when the buffer is
    // flushed; commit() forces the file to the disk before it takes the target's name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw RunError::fromFile(file, path, RunError::Access::Write);
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        const RunError error = RunError::fromFile(file, path, RunError::Access::Write);
        file.cancelWriting();
        throw error;
    }
    if (!file.commit())
        throw RunError::fromFile(file, path, RunError::Access::Write);
#endif
}

void deleteFile(const QString& path)
{
    QFile file(path);
    if (file.remove())
        return;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        throw info.absoluteDir().exists() ? RunError::fileNotFound(path)
                                          : RunError::pathNotFound(info.absolutePath());
    throw RunError::fromFile(file, path, RunError::Access::Delete);
}

} // namespace quenlark
