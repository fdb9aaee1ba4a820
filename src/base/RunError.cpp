/*
 * Builds the RunError values that command handlers show. Each one pairs a classic number with a
 * description in which file names use the platform's separators, and the message text "Error : n -
 * description" is rendered once into UTF-8 for what(). fromFile chooses the number from a failed
 * QFileDevice's error and the state of the file and its folder. fromErrno chooses it from a system
 * error number and can add that the file was left unchanged.
 */
#include "base/RunError.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace quenlark {

// m_what is declared after m_number and m_description, so it is initialised after them and
// messageText() already sees both; what() then returns bytes that live as long as the error.
RunError::RunError(int number, QString description)
    : m_number(number), m_description(std::move(description)), m_what(messageText().toUtf8())
{
}

QString RunError::messageText() const
{
    // For example, number 53 with "File not found: a.acc" gives "Error : 53 - File not found:
    // a.acc".
    return QStringLiteral("Error : ") + QString::number(m_number) + QStringLiteral(" - ") + m_description;
}

static QString shown(const QString& name)
{
    return QDir::toNativeSeparators(name);
}

RunError RunError::fileNotFound(const QString& name)
{
    return RunError(FileNotFound, QStringLiteral("File not found: ") + shown(name));
}

RunError RunError::pathNotFound(const QString& path)
{
    return RunError(PathNotFound, QStringLiteral("Path not found: ") + shown(path));
}

RunError RunError::inputPastEnd(const QString& name)
{
    return RunError(InputPastEndOfFile, QStringLiteral("Input past end of file: ") + shown(name));
}

RunError RunError::permissionDenied(const QString& name)
{
    return RunError(PermissionDenied, QStringLiteral("Permission denied: ") + shown(name));
}

RunError RunError::fromFile(const QFileDevice& file, const QString& name, Access access)
{
    const QFileInfo info(name);
    // The folder is checked before the error code, so a missing folder always gives 76 with that
    // folder's path, whatever Qt reported.
    if (!info.absoluteDir().exists())
        return pathNotFound(info.absolutePath());
    switch (file.error()) {
    case QFileDevice::OpenError:
        // When writing, a file that does not exist yet is expected, so only a read or a delete of
        // a missing file reports 53.
        if (!info.exists() && access != Access::Write)
            return fileNotFound(name);
        // An existing file that cannot be read gives 70 on a read; every other open failure is 75
        // with Qt's own error text.
        if (info.exists() && access == Access::Read && !info.isReadable())
            return permissionDenied(name);
        return RunError(PathFileAccessError, QStringLiteral("Cannot open ") + shown(name) +
                                                 QStringLiteral(": ") + file.errorString());
    case QFileDevice::PermissionsError:
        return permissionDenied(name);
    case QFileDevice::ResourceError:
        return RunError(DiskFull, QStringLiteral("Disk full: ") + shown(name));
    default:
        return RunError(PathFileAccessError, QStringLiteral("Path/File access error: ") + shown(name) +
                                                 QStringLiteral(" (") + file.errorString() +
                                                 QStringLiteral(")"));
    }
}

RunError RunError::fromErrno(int error, const QString& name, Left left, const QString& reason)
{
    // With Left::Unsaid, notWritten is empty and the message names the file only.
    const bool unchanged = left == Left::Unchanged;
    const QString notWritten = unchanged ? QStringLiteral(" was not written and is unchanged") : QString();
    bool full = error == ENOSPC;
#ifdef EDQUOT
    full = full || error == EDQUOT; // the user's quota: to the user, the disk is full
#endif
    if (full)
        return RunError(DiskFull, QStringLiteral("Disk full: ") + shown(name) + notWritten);
    // EROFS counts as a refusal only for Unchanged, and the same holds for EIO as 57; with Unsaid
    // both fall through to 75 with the system's text.
    if (error == EACCES || error == EPERM || (unchanged && error == EROFS))
        return permissionDenied(name);
    if (unchanged && error == EIO)
        return RunError(DeviceIOError, QStringLiteral("Device I/O error: ") + shown(name) + notWritten);
    // An empty reason is replaced by strerror's text, read in the local 8-bit encoding.
    const QString said = reason.isEmpty() ? QString::fromLocal8Bit(std::strerror(error)) : reason;
    return RunError(PathFileAccessError, QStringLiteral("Path/File access error: ") + shown(name) +
                                             QStringLiteral(" (") + said + u')');
}

} // namespace quenlark
