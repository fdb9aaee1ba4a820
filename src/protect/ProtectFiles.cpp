#include "protect/ProtectFiles.h"

#include "base/KeepAlive.h"
#include "base/Workers.h"
#include "base/RunError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QDateTime>
#include <QDirIterator>
#include <io.h>
#endif

namespace quenlark {

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

RunError failure(const QString& path, int number, const QString& reason)
{
    if (number == ENOSPC)
        return RunError(61, QStringLiteral("Disk full: ") + shown(path));
    if (number == EACCES || number == EPERM)
        return RunError::permissionDenied(path);
    return RunError(RunError::PathFileAccessError, QStringLiteral("Path/File access error: ") + shown(path) +
                                                       QStringLiteral(" (") + reason + u')');
}

// The platform's own form of a path: wide on Windows, the file-name encoding's bytes
// elsewhere (a wide path would go through the C++ locale there).
std::filesystem::path fsPath(const QString& path)
{
#ifdef Q_OS_WIN
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
#else
    const QByteArray native = QFile::encodeName(path);
    return std::filesystem::path(std::string(native.constData(), size_t(native.size())));
#endif
}

#ifdef Q_OS_UNIX

RunError failure(const QString& path)
{
    const int number = errno;
    return failure(path, number, QString::fromLocal8Bit(std::strerror(number)));
}

// An open file descriptor that closes itself.
class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd;
};

// Opens without following a link; O_NONBLOCK so that a FIFO planted under the name
// cannot hang the open.
// A new file gets the usual permissions, narrowed by the user's umask.
int openNoFollow(const QString& path, int flags, mode_t mode = 0666)
{
    return ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
}

WrittenStamp stampFrom(const struct stat& st)
{
#if defined(Q_OS_MACOS)
    const qint64 modifiedNs = qint64(st.st_mtimespec.tv_sec) * 1000000000 + st.st_mtimespec.tv_nsec;
#else
    const qint64 modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#endif
    return {quint64(st.st_ino), qint64(st.st_size), modifiedNs};
}

FileIdentity identityOf(const struct stat& st)
{
#if defined(Q_OS_MACOS)
    const qint64 changeNs = qint64(st.st_ctimespec.tv_sec) * 1000000000 + st.st_ctimespec.tv_nsec;
#else
    const qint64 changeNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
#endif
    return {quint64(st.st_ino), qint64(st.st_size), changeNs};
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Reads up to 'count' bytes from 'offset' into 'to', stopping early only at the file's
// end; the bytes read, or -1 with errno set.
qsizetype readAllAt(int fd, char* to, qsizetype count, qint64 offset)
{
    qsizetype have = 0;
    while (have < count) {
        const ssize_t n = ::pread(fd, to + have, size_t(count - have), off_t(offset + have));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        have += n;
    }
    return have;
}

bool writeAllAt(int fd, const char* data, qint64 size, qint64 offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
        offset += n;
    }
    return true;
}

#else

FileIdentity identityOf(const QFileInfo& info)
{
    return {0, info.size(), info.lastModified().toMSecsSinceEpoch() * 1000000};
}

#endif

} // namespace

std::optional<WrittenStamp> stampOf(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stampFrom(st);
#else
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction() || info.isShortcut() || !info.isFile())
        return std::nullopt;
    return WrittenStamp{0, info.size(), info.lastModified().toMSecsSinceEpoch() * 1000000};
#endif
}

namespace {

// Reads as readOwnFile does: the whole file, or with 'headBytes' of 0 or more only that many
// of its first bytes.
FileRead readOwn(const QString& path, qint64 maxBytes, bool oneNameOnly, qint64 headBytes)
{
    // Restoring thousands of records keeps the splash and the main window painted.
    keepAlive();
    FileRead result;
#ifdef Q_OS_UNIX
    const Fd fd(openNoFollow(path, O_RDONLY));
    if (!fd.ok()) {
        if (errno == ENOENT)
            return result;
        if (errno == ELOOP || errno == ENXIO || errno == EISDIR) {
            result.kind = FileKind::Foreign;
            return result;
        }
        throw failure(path);
    }
    struct stat st
    {
    };
    if (::fstat(fd.get(), &st) != 0)
        throw failure(path);
    if (!S_ISREG(st.st_mode) || (oneNameOnly && st.st_nlink != 1)) {
        result.kind = FileKind::Foreign;
        return result;
    }
    if (st.st_size > maxBytes) {
        result.kind = FileKind::TooLarge;
        return result;
    }
    result.identity = identityOf(st);
    if (headBytes >= 0) {
        result.bytes.resize(qsizetype(qMin<qint64>(headBytes, st.st_size)));
        const qsizetype n = readAllAt(fd.get(), result.bytes.data(), result.bytes.size(), 0);
        if (n < 0)
            throw failure(path);
        result.bytes.truncate(n);
        result.kind = FileKind::Own;
        return result;
    }
    result.bytes.resize(qsizetype(st.st_size));
    qsizetype have = 0;
    for (;;) {
        if (have == result.bytes.size()) {
            if (have > maxBytes) {
                result.bytes.clear();
                result.kind = FileKind::TooLarge;
                return result;
            }
            result.bytes.resize(have + 4096); // the file grew since fstat
        }
        const qsizetype want = result.bytes.size() - have;
        const qsizetype n = readAllAt(fd.get(), result.bytes.data() + have, want, have);
        if (n < 0)
            throw failure(path);
        have += n;
        if (n < want)
            break; // the file's end
    }
    result.bytes.truncate(have);
#else
    // No hard-link count here: a symbolic link, junction or shortcut is what can be seen.
    Q_UNUSED(oneNameOnly);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return result;
    if (info.isSymLink() || info.isJunction() || info.isShortcut() || !info.isFile()) {
        result.kind = FileKind::Foreign;
        return result;
    }
    if (info.size() > maxBytes) {
        result.kind = FileKind::TooLarge;
        return result;
    }
    result.identity = identityOf(info);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw RunError::fromFile(file, path, RunError::Access::Read);
    result.bytes = file.read(headBytes >= 0 ? headBytes : maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw RunError::fromFile(file, path, RunError::Access::Read);
    if (headBytes < 0 && result.bytes.size() > maxBytes) {
        result.bytes.clear();
        result.kind = FileKind::TooLarge;
        return result;
    }
#endif
    result.kind = FileKind::Own;
    return result;
}

} // namespace

FileRead readOwnFile(const QString& path, qint64 maxBytes, bool oneNameOnly)
{
    return readOwn(path, maxBytes, oneNameOnly, -1);
}

FileRead readOwnFileHead(const QString& path, qint64 maxBytes, bool oneNameOnly, qint64 headBytes)
{
    return readOwn(path, maxBytes, oneNameOnly, qMax<qint64>(headBytes, 0));
}

bool overwriteOwnFile(const QString& path, int lineLength, quint64* inode)
{
    const QByteArray line = QByteArray(lineLength, 'x') + "\r\n";
    const QByteArray chunk = line.repeated(qMax(1, 65536 / int(line.size())));
#ifdef Q_OS_UNIX
    // Read-write, because opening for writing alone would cut the file to nothing and
    // leave its old blocks unwritten.
    const Fd fd(openNoFollow(path, O_RDWR));
    if (!fd.ok()) {
        if (errno == ENOENT || errno == ELOOP || errno == ENXIO || errno == EISDIR)
            return false;
        throw failure(path);
    }
    struct stat st
    {
    };
    if (::fstat(fd.get(), &st) != 0)
        throw failure(path);
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1)
        return false;
    if (inode)
        *inode = quint64(st.st_ino);
    for (qint64 done = 0; done < st.st_size;) {
        const qint64 n = qMin<qint64>(chunk.size(), st.st_size - done);
        if (!writeAll(fd.get(), chunk.constData(), n))
            throw failure(path);
        done += n;
    }
    return true;
#else
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction() || info.isShortcut() || !info.isFile())
        return false;
    if (inode)
        *inode = 0;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        throw RunError::fromFile(file, path, RunError::Access::Write);
    const qint64 size = file.size();
    for (qint64 done = 0; done < size;) {
        const qint64 n = qMin<qint64>(chunk.size(), size - done);
        if (file.write(chunk.constData(), n) != n)
            throw RunError::fromFile(file, path, RunError::Access::Write);
        done += n;
    }
    if (!file.flush())
        throw RunError::fromFile(file, path, RunError::Access::Write);
    return true;
#endif
}

FileInPlace::FileInPlace(const QString& path) : m_path(path)
{
    keepAlive();
#ifdef Q_OS_UNIX
    m_fd = openNoFollow(path, O_RDWR);
    if (m_fd < 0) {
        if (errno == ENOENT)
            return;
        // A file this user may not write is not this program's to overwrite either.
        if (errno == ELOOP || errno == ENXIO || errno == EISDIR || errno == EACCES || errno == EPERM ||
            errno == EROFS || errno == ETXTBSY) {
            m_kind = FileKind::Foreign;
            return;
        }
        throw failure(path);
    }
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0)
        throw failure(path);
    m_kind = S_ISREG(st.st_mode) && st.st_nlink == 1 ? FileKind::Own : FileKind::Foreign;
    m_identity = identityOf(st);
#else
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isSymLink() || info.isJunction() || info.isShortcut() || !info.isFile()) {
        m_kind = FileKind::Foreign;
        return;
    }
    m_file = std::make_unique<QFile>(path);
    if (!m_file->open(QIODevice::ReadWrite)) {
        if (!info.isWritable()) { // not this program's to overwrite
            m_file.reset();
            m_kind = FileKind::Foreign;
            return;
        }
        throw RunError::fromFile(*m_file, path, RunError::Access::Write);
    }
    m_kind = FileKind::Own;
    m_identity = identityOf(info);
#endif
}

FileInPlace::~FileInPlace()
{
    close();
}

WrittenStamp FileInPlace::stamp() const
{
#ifdef Q_OS_UNIX
    struct stat st
    {
    };
    if (m_fd < 0 || ::fstat(m_fd, &st) != 0)
        throw failure(m_path);
    return stampFrom(st);
#else
    if (!m_file)
        throw failure(m_path, ENOENT, QStringLiteral("not a file of its own"));
    const QFileInfo info(m_path);
    return {0, m_file->size(), info.lastModified().toMSecsSinceEpoch() * 1000000};
#endif
}

void FileInPlace::close()
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
#else
    m_file.reset();
#endif
    m_kind = FileKind::Missing;
}

QByteArray FileInPlace::read(qint64 count)
{
    QByteArray bytes;
    if (m_kind != FileKind::Own)
        return bytes;
#ifdef Q_OS_UNIX
    bytes.resize(qsizetype(qMax<qint64>(0, qMin(count, m_identity.size))));
    const qsizetype have = readAllAt(m_fd, bytes.data(), bytes.size(), 0);
    if (have < 0)
        throw failure(m_path);
    bytes.truncate(have);
#else
    if (!m_file->seek(0))
        throw RunError::fromFile(*m_file, m_path, RunError::Access::Read);
    bytes = m_file->read(count);
    if (m_file->error() != QFileDevice::NoError)
        throw RunError::fromFile(*m_file, m_path, RunError::Access::Read);
#endif
    return bytes;
}

void FileInPlace::replaceWith(const QByteArray& bytes)
{
    if (m_kind != FileKind::Own)
        throw failure(m_path, ENOENT, QStringLiteral("not a file of its own"));
#ifdef Q_OS_UNIX
    // Written from the start over the old bytes, and only then cut, so that the old
    // bytes are overwritten where they lie rather than freed.
    if (!writeAllAt(m_fd, bytes.constData(), bytes.size(), 0) || ::ftruncate(m_fd, off_t(bytes.size())) != 0)
        throw failure(m_path);
    m_identity.size = bytes.size();
#else
    if (!m_file->seek(0) || m_file->write(bytes) != bytes.size() || !m_file->resize(bytes.size()) ||
        !m_file->flush())
        throw RunError::fromFile(*m_file, m_path, RunError::Access::Write);
    m_identity.size = bytes.size();
#endif
}

void FileInPlace::replaceFromTheEnd(const QByteArray& bytes)
{
    if (m_kind != FileKind::Own)
        throw failure(m_path, ENOENT, QStringLiteral("not a file of its own"));
    constexpr qint64 kBlock = 4096;
#ifdef Q_OS_UNIX
    if (::ftruncate(m_fd, off_t(bytes.size())) != 0)
        throw failure(m_path);
    for (qint64 at = (qMax<qint64>(bytes.size(), 1) - 1) / kBlock * kBlock; at >= 0; at -= kBlock) {
        if (!writeAllAt(m_fd, bytes.constData() + at, qMin(kBlock, bytes.size() - at), at))
            throw failure(m_path);
    }
#else
    if (!m_file->resize(bytes.size()))
        throw RunError::fromFile(*m_file, m_path, RunError::Access::Write);
    for (qint64 at = (qMax<qint64>(bytes.size(), 1) - 1) / kBlock * kBlock; at >= 0; at -= kBlock) {
        const qint64 n = qMin(kBlock, bytes.size() - at);
        if (!m_file->seek(at) || m_file->write(bytes.constData() + at, n) != n || !m_file->flush())
            throw RunError::fromFile(*m_file, m_path, RunError::Access::Write);
    }
#endif
    m_identity.size = bytes.size();
}

NewFileWriter::NewFileWriter(const QString& path, Access access) : m_path(path)
{
    removeEntry(path);
#ifdef Q_OS_UNIX
    m_fd = openNoFollow(path, O_WRONLY | O_CREAT | O_EXCL, access == Access::OwnerOnly ? 0600 : 0666);
    if (m_fd < 0)
        throw failure(path);
#else
    m_file = std::make_unique<QFile>(path);
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw RunError::fromFile(*m_file, path, RunError::Access::Write);
    if (access == Access::OwnerOnly)
        m_file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
}

NewFileWriter::~NewFileWriter()
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

void NewFileWriter::append(const QByteArray& bytes)
{
#ifdef Q_OS_UNIX
    if (!writeAll(m_fd, bytes.constData(), bytes.size()))
        throw failure(m_path);
#else
    if (m_file->write(bytes) != bytes.size())
        throw RunError::fromFile(*m_file, m_path, RunError::Access::Write);
#endif
}

void NewFileWriter::close()
{
#ifdef Q_OS_UNIX
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        throw failure(m_path);
#else
    if (!m_file->flush())
        throw RunError::fromFile(*m_file, m_path, RunError::Access::Write);
    m_file->close();
#endif
}

void renameEntry(const QString& from, const QString& to)
{
    std::error_code ec;
    std::filesystem::rename(fsPath(from), fsPath(to), ec);
    if (ec)
        throw failure(from, ec.value(), QString::fromLocal8Bit(ec.message().c_str()));
}

bool renameEntryUnlessTaken(const QString& from, const QString& to)
{
#if defined(Q_OS_LINUX) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                    QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS) // a file system that cannot: check, then rename
        throw failure(from);
#endif
    if (entryExists(to))
        return false;
    renameEntry(from, to);
    return true;
}

QStringList entryNames(const QString& folder)
{
    QStringList names;
#ifdef Q_OS_UNIX
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        throw failure(folder);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names << QFile::decodeName(entry->d_name);
    }
    ::closedir(dir);
#else
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext())
        names << it.nextFileInfo().fileName();
#endif
    return names;
}

void removeEntry(const QString& path)
{
    std::error_code ec;
    std::filesystem::remove(fsPath(path), ec);
    if (ec)
        throw failure(path, ec.value(), QString::fromLocal8Bit(ec.message().c_str()));
}

void removeEntries(const QStringList& paths)
{
    // The removals mostly wait for the device rather than use a core, so more of them
    // are under way than there are cores; a short list is not worth the threads.
    constexpr qsizetype kAtOnce = 16;
    constexpr qsizetype kWorthThreads = 64;
    keepAlive();
    // The window stays painted until the last removal has ended.
    parallelFor(
        paths.size(), paths.size() >= kWorthThreads ? int(kAtOnce) : 1, 1,
        [&](qsizetype i, qsizetype, bool paint) {
            removeEntry(paths[i]);
            if (paint)
                keepAlive();
        },
        [] { keepAlive(); });
}

bool entryExists(const QString& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(fsPath(path), ec));
}

namespace {

void syncNow(const QString& folder, const QStringList& written)
{
#if defined(Q_OS_LINUX)
    Q_UNUSED(written);
    const Fd fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.ok() || ::syncfs(fd.get()) != 0)
        throw failure(folder);
#elif defined(Q_OS_UNIX)
    for (const QString& path : written) {
        const Fd fd(openNoFollow(path, O_RDONLY));
        if (fd.ok() && ::fsync(fd.get()) != 0)
            throw failure(path);
    }
    const Fd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC));
    if (!dir.ok() || ::fsync(dir.get()) != 0)
        throw failure(folder);
#else
    // Windows cannot flush a folder; the names follow the file system's own journal.
    Q_UNUSED(folder);
    for (const QString& path : written) {
        QFile file(path);
        if (file.open(QIODevice::ReadWrite) && ::_commit(file.handle()) != 0)
            throw RunError::fromFile(file, path, RunError::Access::Write);
    }
#endif
}

} // namespace

void syncFolder(const QString& folder, const QStringList& written)
{
    // A sync can take a second or more on a busy disk: it runs on a helper thread while
    // this one keeps the window painted.
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    std::optional<RunError> failed;
    std::jthread helper;
    try {
        helper = std::jthread([&] {
            std::optional<RunError> caught;
            try {
                syncNow(folder, written);
            } catch (const RunError& error) {
                caught = error;
            }
            const std::lock_guard<std::mutex> lock(mutex);
            failed = std::move(caught);
            done = true;
            ended.notify_one();
        });
    } catch (const std::system_error&) {
        syncNow(folder, written); // no thread to be had: the window waits
        return;
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        while (!done) {
            lock.unlock();
            keepAlive();
            lock.lock();
            ended.wait_for(lock, std::chrono::milliseconds(20));
        }
    }
    helper.join();
    if (failed)
        throw *failed;
}

Renamed renameWritten(const QString& from, const QString& to, const WrittenStamp& written)
{
    if (!renameEntryUnlessTaken(from, to))
        return Renamed::Taken;
    const std::optional<WrittenStamp> now = stampOf(to);
    if (now && *now == written)
        return Renamed::Done;
    // Should a third file have taken the old name meanwhile, the renamed one stays where it
    // is; the caller reports the record.
    renameEntryUnlessTaken(to, from);
    return Renamed::NotOurs;
}

} // namespace quenlark
