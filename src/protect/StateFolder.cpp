/*
 * Keeps the program's private state folder and the per-installation secret inside it, and moves
 * unusable files aside. stateFolderPath names the folder. makeStateFolder creates it and checks
 * that it is this user's alone. stateSecret reads the 32-byte secret, or on request makes a random
 * one and forces it to disk. folderIdentity turns a protected folder into a byte string, and
 * setAsideInStateFolder renames a file to a unique name instead of deleting it.
 */
#include "protect/StateFolder.h"

#include "base/RunError.h"
#include "protect/ProtectFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sodium.h>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quenlark {

namespace {

constexpr int kSecretBytes = 32;

QString secretPath()
{
    // stateFolderPath ends in a slash, so the file name is appended directly.
    return stateFolderPath() + QStringLiteral("journal.key");
}

RunError stateFailure(const QString& path, const QString& why)
{
    return RunError(RunError::PathFileAccessError, QStringLiteral("Path/File access error: ") +
                                                       QDir::toNativeSeparators(path) + QStringLiteral(" (") +
                                                       why + u')');
}

#ifdef Q_OS_UNIX
QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The secret as it stands: a regular file of this user's, readable by nobody else, of
// exactly its length.
std::optional<QByteArray> readSecret(const QString& path)
{
    // O_NOFOLLOW refuses a symbolic link under the name, and O_NONBLOCK stops a FIFO placed there
    // from blocking the open. The checks then apply to the descriptor actually opened.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st
    {
    };
    QByteArray secret(kSecretBytes, Qt::Uninitialized);
    // Any failing check rejects the file: not a regular file, another owner, any group or other
    // permission bit, a size other than 32, or a short read.
    const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                    (st.st_mode & 077) == 0 && st.st_size == kSecretBytes &&
                    ::pread(fd, secret.data(), kSecretBytes, 0) == kSecretBytes;
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return secret;
}
#else
std::optional<QByteArray> readSecret(const QString& path)
{
    const QFileInfo info(path);
    // Only the link, kind and size checks apply here; ownership and permissions are not examined.
    if (info.isSymLink() || !info.isFile() || info.size() != kSecretBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray secret = file.read(kSecretBytes);
    if (secret.size() != kSecretBytes)
        return std::nullopt;
    return secret;
}
#endif

} // namespace

QString stateFolderPath()
{
#ifdef Q_OS_LINUX
    // Qt 6.4 knows no state location: the XDG rule by hand. A relative value is to be
    // ignored, as the XDG rules say.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    // With XDG_STATE_HOME unset or relative, this gives .local/state/quenlark/ under the home
    // folder.
    return QDir::cleanPath(base) + QStringLiteral("/quenlark/");
#else
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)) +
           QStringLiteral("/state/");
#endif
}

QString makeStateFolder()
{
    const QString path = stateFolderPath();
    // chopped(1) drops the trailing slash so that absolutePath yields the parent. The parent gets
    // default permissions; only the last folder is made with 0700.
    const QString parent = QFileInfo(path.chopped(1)).absolutePath();
    if (!QDir().mkpath(parent))
        throw stateFailure(parent, QStringLiteral("the folder could not be made"));
#ifdef Q_OS_UNIX
    const QByteArray native = QFile::encodeName(path.chopped(1));
    // EEXIST is tolerated here because whatever already stands under the name is checked next.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        throw RunError::fromErrno(errno, path, RunError::Left::Unsaid, errnoText());
    struct stat st
    {
    };
    // lstat rather than stat, so a symbolic link under the name fails the folder check.
    if (::lstat(native.constData(), &st) != 0)
        throw stateFailure(path, errnoText());
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw stateFailure(path, QStringLiteral("not a folder of this user's"));
    // An existing folder of this user's that has group or other bits is tightened to 0700 rather
    // than refused.
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw stateFailure(path, errnoText());
#else
    if (!QDir().mkpath(path))
        throw stateFailure(path, QStringLiteral("the folder could not be made"));
#endif
    return path;
}

QByteArray folderIdentity(const QString& folder)
{
    const QFileInfo info(folder);
    QString canonical = info.canonicalFilePath();
    // A folder that does not exist has no canonical path, so the absolute path is used.
    if (canonical.isEmpty())
        canonical = info.absoluteFilePath();
    QByteArray identity = canonical.toUtf8();
#ifdef Q_OS_UNIX
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0) {
        // Device and inode follow a NUL, so a folder deleted and made again under the same path
        // gets a different identity. For example, device 2049 and inode 131 append "2049:131".
        identity += '\0';
        identity += QByteArray::number(quint64(st.st_dev));
        identity += ':';
        identity += QByteArray::number(quint64(st.st_ino));
    }
#endif
    return identity;
}

std::optional<QByteArray> stateSecret(bool make)
{
    const QString path = secretPath();
    if (std::optional<QByteArray> secret = readSecret(path))
        return secret;
    // With make false, a missing or unusable secret yields nothing and no state changes.
    if (!make)
        return std::nullopt;
    makeStateFolder();
    // Whatever unusable stood under the name goes; a journal it sealed can no longer be
    // proved and is set aside when it is met.
    if (entryExists(path))
        setAsideInStateFolder(path);
    if (sodium_init() < 0)
        throw RunError(51, QStringLiteral("Internal error: the cryptography library could not start"));
    QByteArray secret(kSecretBytes, Qt::Uninitialized);
    randombytes_buf(secret.data(), size_t(kSecretBytes));
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) { // another copy of the program made it just now
            if (std::optional<QByteArray> theirs = readSecret(path))
                return theirs;
        }
        throw stateFailure(path, errnoText());
    }
    // errno is cleared first and saved before close can change it; a short write leaves it at 0.
    errno = 0;
    const bool ok = ::write(fd, secret.constData(), kSecretBytes) == kSecretBytes && ::fsync(fd) == 0;
    const int number = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(QFile::encodeName(path).constData());
        throw RunError::fromErrno(number, path, RunError::Left::Unsaid,
                                  QStringLiteral("the secret could not be written"));
    }
#else
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(secret) != kSecretBytes ||
        !file.flush())
        throw RunError::fromFile(file, path, RunError::Access::Write);
    file.close();
    // Owner-only permissions are set only after the bytes are written.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    // The folder is synced as well, so both the secret and its entry in the folder survive a
    // crash.
    syncFolder(stateFolderPath(), {path});
    return secret;
}

QString setAsideInStateFolder(const QString& path)
{
    unsigned char random[4];
    if (sodium_init() < 0)
        return QString();
    randombytes_buf(random, sizeof random);
    // Appends the UTC time as yyyyMMdd-HHmmss and eight hex digits from four random bytes, so two
    // set-asides within one second still get different names.
    const QString aside =
        path + QStringLiteral(".set-aside-") +
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-")) +
        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random), sizeof random).toHex());
    try {
        // An empty result means nothing was moved: the library did not start, the rename did not
        // happen, or it threw.
        if (renameEntryUnlessTaken(path, aside))
            return aside;
    } catch (const RunError&) {
    }
    return QString();
}

} // namespace quenlark
