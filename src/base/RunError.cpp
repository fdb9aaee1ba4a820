#include "base/RunError.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

namespace quenlark {

RunError::RunError(int number, QString description)
    : m_number(number), m_description(std::move(description)), m_what(messageText().toUtf8())
{
}

QString RunError::messageText() const
{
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
    if (!info.absoluteDir().exists())
        return pathNotFound(info.absolutePath());
    switch (file.error()) {
    case QFileDevice::OpenError:
        if (!info.exists() && access != Access::Write)
            return fileNotFound(name);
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

} // namespace quenlark
