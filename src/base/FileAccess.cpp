#include "base/FileAccess.h"

#include "base/KeepAlive.h"
#include "base/RunError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QSaveFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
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
    if (error == ENOSPC
#ifdef EDQUOT
        || error == EDQUOT
#endif
    ) {
        return RunError(RunError::DiskFull, QStringLiteral("Disk full: ") + shown(path) +
                                                QStringLiteral(" was not written and is unchanged"));
    }
    if (error == EACCES || error == EPERM || error == EROFS)
        return RunError::permissionDenied(path);
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    if (error == EIO)
        return RunError(RunError::DeviceIOError, QStringLiteral("Device I/O error: ") + shown(path) +
                                                     QStringLiteral(" was not written and is unchanged"));
    return RunError(RunError::PathFileAccessError, QStringLiteral("Path/File access error: ") + shown(path) +
                                                       QStringLiteral(" (") + reason + u')');
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(qMin<qint64>(size, 1 << 30)));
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

QByteArray readFileStart(const QString& path, qint64 maxBytes, qint64* fileSize)
{
    QFile file;
    const qint64 size = openOrdinaryFile(file, path);
    if (fileSize)
        *fileSize = size;
    return readUpTo(file, path, size, maxBytes);
}

bool readSmallFileAt(int folderFd, const QString& folderPath, const QString& name, qint64 maxBytes,
                     QByteArray& bytes, struct stat* status)
{
#ifdef Q_OS_UNIX
    Q_UNUSED(folderPath);
    if (folderFd < 0)
        return false;
    // Without waiting, so that no pipe put under the name can stall the reader.
    const int fd = ::openat(folderFd, QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st
    {
    };
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= maxBytes;
    qsizetype got = 0;
    if (ok) {
        if (status)
            *status = st;
        bytes.resize(qsizetype(st.st_size) + 1); // one more: a file grown since shows as longer
    }
    while (ok) {
        if (got == bytes.size()) {
            ok = false;
            break;
        }
        const qsizetype wanted = bytes.size() - got;
        const ssize_t n = ::read(fd, bytes.data() + got, std::size_t(wanted));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        got += n;
        // An ordinary file gives less than asked for only at its end.
        if (n < wanted)
            break;
    }
    ::close(fd);
    if (!ok)
        return false;
    bytes.truncate(got);
    return true;
#else
    Q_UNUSED(folderFd);
    Q_UNUSED(status);
    QFile file(folderPath + name);
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) ||
        file.size() > maxBytes)
        return false;
    bytes = file.read(maxBytes + 1);
    return file.error() == QFileDevice::NoError && bytes.size() <= maxBytes;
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
