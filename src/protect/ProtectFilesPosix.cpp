#include "protect/ProtectFiles.h"
#include "protect/ProtectFilesNative.h"

#include "base/FileAccess.h"
#include "base/KeepAlive.h"
#include "base/RunError.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The file operations of encrypting and restoring on a POSIX system: through file
// descriptors, opened without following a link.

namespace quenlark {

using protectfiles::failure;

namespace {

RunError failure(const QString& path)
{
    return RunError::fromErrno(errno, path);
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

// Starts putting the file's written bytes on the disk without waiting for them, so that
// a sync later finds little left to do. Only a hint: it makes nothing durable. (Asked for
// each record file as it is written, it costs the run more than the sync it shortens.)
void startWritingOut(int fd)
{
#if defined(Q_OS_LINUX) && defined(SYNC_FILE_RANGE_WRITE)
    (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(fd);
#endif
}

// Opens without following a link; O_NONBLOCK so that a FIFO planted under the name
// cannot hang the open.
// A new file gets the usual permissions, narrowed by the user's umask.
int openNoFollow(const QString& path, int flags, mode_t mode = 0666)
{
    return ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
}

WrittenStamp stampFrom(const struct stat& st)
{
    return versionOf(st).keptByRename();
}

FileIdentity identityOf(const struct stat& st)
{
    return versionOf(st).identity();
}

// A file of its own: a regular file with no second name.
bool ownFile(const struct stat& st)
{
    return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// A lease on an open file (Linux): granted only while no other descriptor of the file is
// open anywhere, and while it is held another process's open() of the file waits until
// it is given up (or for the system's lease-break time, 45 seconds by default). The
// holder is told by a signal: SIGURG, whose default is to be ignored, rather than the
// usual SIGIO, which would end the program.
enum class Lease { Held, Busy, Unavailable };

Lease takeLease(int fd)
{
#if defined(Q_OS_LINUX) && defined(F_SETLEASE) && defined(F_SETSIG)
    if (::fcntl(fd, F_SETSIG, SIGURG) != 0)
        return Lease::Unavailable;
    if (::fcntl(fd, F_SETLEASE, F_WRLCK) == 0)
        return Lease::Held;
    // EAGAIN: open elsewhere. EACCES: not this user's file. EINVAL: a file system
    // without leases (a network one, say).
    return errno == EAGAIN ? Lease::Busy : Lease::Unavailable;
#else
    Q_UNUSED(fd);
    return Lease::Unavailable;
#endif
}

} // namespace

struct FileInPlace::Open
{
    int fd = -1;
    bool leased = false;
};

struct NewFileWriter::Open
{
    int fd = -1;
};

std::optional<WrittenStamp> stampOf(const QString& path)
{
    struct stat st
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return stampFrom(st);
}

bool overwriteOwnFile(const QString& path, int lineLength, quint64* inode)
{
    const QByteArray line = QByteArray(lineLength, 'x') + "\r\n";
    const QByteArray chunk = line.repeated(qMax(1, 65536 / int(line.size())));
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
    if (!ownFile(st))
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
}

FileInPlace::FileInPlace(const QString& path, Hold hold) : m_path(path), m_open(std::make_unique<Open>())
{
    keepAlive();
    m_open->fd = openNoFollow(path, O_RDWR);
    if (m_open->fd < 0) {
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
    if (::fstat(m_open->fd, &st) != 0)
        throw failure(path);
    m_kind = ownFile(st) ? FileKind::Own : FileKind::Foreign;
    m_identity = identityOf(st);
    if (hold != Hold::Alone || m_kind != FileKind::Own)
        return;
    // Another program with the file open (a sync tool copying it, an editor saving) is
    // given a few brief moments to close it.
    constexpr int kTries = 4;
    for (int attempt = 1;; ++attempt) {
        const Lease lease = takeLease(m_open->fd);
        m_open->leased = lease == Lease::Held;
        if (lease == Lease::Held) {
            // What the file is now, with no one else able to open it: another program
            // may have written into it between the first look and the lease.
            if (::fstat(m_open->fd, &st) != 0)
                throw failure(path);
            m_kind = ownFile(st) ? FileKind::Own : FileKind::Foreign;
            m_identity = identityOf(st);
        }
        if (lease != Lease::Busy)
            return;
        if (attempt == kTries) {
            m_busy = true;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2 << attempt));
    }
}

FileInPlace::Waiting FileInPlace::waiting() const
{
#if defined(Q_OS_LINUX) && defined(F_GETLEASE)
    if (m_open->fd < 0 || !m_open->leased)
        return Waiting::Nobody;
    // The lease as it is to become: still F_WRLCK while no one waits, F_RDLCK for a
    // reader, F_UNLCK for a writer.
    const int lease = ::fcntl(m_open->fd, F_GETLEASE);
    if (lease < 0)
        throw failure(m_path);
    return lease == F_WRLCK ? Waiting::Nobody : lease == F_RDLCK ? Waiting::Reader : Waiting::Writer;
#else
    return Waiting::Nobody;
#endif
}

bool FileInPlace::renamesWhileOpen()
{
    return true;
}

FileInPlace::~FileInPlace()
{
    close();
}

WrittenStamp FileInPlace::stamp() const
{
    struct stat st
    {
    };
    if (m_open->fd < 0 || ::fstat(m_open->fd, &st) != 0)
        throw failure(m_path);
    return stampFrom(st);
}

void FileInPlace::close()
{
    if (m_open->fd >= 0)
        ::close(m_open->fd); // gives up the lease, if held: a waiting open goes on
    m_open->fd = -1;
    m_open->leased = false;
    m_kind = FileKind::Missing;
}

QByteArray FileInPlace::read(qint64 count)
{
    QByteArray bytes;
    if (m_kind != FileKind::Own)
        return bytes;
    bytes.resize(qsizetype(qMax<qint64>(0, qMin(count, m_identity.size))));
    const qsizetype have = readAllAt(m_open->fd, bytes.data(), bytes.size(), 0);
    if (have < 0)
        throw failure(m_path);
    bytes.truncate(have);
    return bytes;
}

void FileInPlace::replaceWith(const QByteArray& bytes)
{
    if (m_kind != FileKind::Own)
        throw failure(m_path, ENOENT, QStringLiteral("not a file of its own"));
    // Written from the start over the old bytes, and only then cut, so that the old
    // bytes are overwritten where they lie rather than freed. A file held alone keeps the
    // size it was seen with, so a text at least as long leaves nothing to cut.
    if (!writeAllAt(m_open->fd, bytes.constData(), bytes.size(), 0) ||
        ((!m_open->leased || bytes.size() < m_identity.size) &&
         ::ftruncate(m_open->fd, off_t(bytes.size())) != 0))
        throw failure(m_path);
    m_identity.size = bytes.size();
}

void FileInPlace::replaceFromTheEnd(const QByteArray& bytes)
{
    if (m_kind != FileKind::Own)
        throw failure(m_path, ENOENT, QStringLiteral("not a file of its own"));
    constexpr qint64 kBlock = 4096;
    if (::ftruncate(m_open->fd, off_t(bytes.size())) != 0)
        throw failure(m_path);
    for (qint64 at = (qMax<qint64>(bytes.size(), 1) - 1) / kBlock * kBlock; at >= 0; at -= kBlock) {
        if (!writeAllAt(m_open->fd, bytes.constData() + at, qMin(kBlock, bytes.size() - at), at))
            throw failure(m_path);
    }
    m_identity.size = bytes.size();
}

NewFileWriter::NewFileWriter(const QString& path, Access access)
    : m_path(path), m_open(std::make_unique<Open>())
{
    removeEntry(path);
    m_open->fd = openNoFollow(path, O_WRONLY | O_CREAT | O_EXCL, access == Access::OwnerOnly ? 0600 : 0666);
    if (m_open->fd < 0)
        throw failure(path);
}

void NewFileWriter::startWriting()
{
    startWritingOut(m_open->fd);
}

NewFileWriter::~NewFileWriter()
{
    if (m_open->fd >= 0)
        ::close(m_open->fd);
}

void NewFileWriter::append(const QByteArray& bytes)
{
    if (!writeAll(m_open->fd, bytes.constData(), bytes.size()))
        throw failure(m_path);
}

void NewFileWriter::close()
{
    const int fd = m_open->fd;
    m_open->fd = -1;
    if (::close(fd) != 0)
        throw failure(m_path);
}

QStringList entryNames(const QString& folder, const std::optional<FilePattern>& only)
{
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        throw failure(folder);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        QString name = QFile::decodeName(entry->d_name);
        if (!only || only->matches(name))
            names << std::move(name);
    }
    ::closedir(dir);
    return names;
}

namespace protectfiles {

std::filesystem::path fsPath(const QString& path)
{
    // The file-name encoding's bytes (a wide path would go through the C++ locale).
    const QByteArray native = QFile::encodeName(path);
    return std::filesystem::path(std::string(native.constData(), size_t(native.size())));
}

std::optional<bool> renameAtOnceUnlessTaken(const QString& from, const QString& to)
{
#if defined(Q_OS_LINUX) && defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, QFile::encodeName(from).constData(), AT_FDCWD,
                    QFile::encodeName(to).constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS) // a file system that cannot: check, then rename
        throw RunError::fromErrno(errno, from);
#else
    Q_UNUSED(from);
    Q_UNUSED(to);
#endif
    return std::nullopt;
}

void syncNow(const QString& folder, const QStringList& written)
{
#if defined(Q_OS_LINUX)
    Q_UNUSED(written);
    const Fd fd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.ok() || ::syncfs(fd.get()) != 0)
        throw RunError::fromErrno(errno, folder);
#else
    for (const QString& path : written) {
        const Fd fd(openNoFollow(path, O_RDONLY));
        if (fd.ok() && ::fsync(fd.get()) != 0)
            throw RunError::fromErrno(errno, path);
    }
    const Fd dir(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_CLOEXEC));
    if (!dir.ok() || ::fsync(dir.get()) != 0)
        throw RunError::fromErrno(errno, folder);
#endif
}

} // namespace protectfiles

} // namespace quenlark
