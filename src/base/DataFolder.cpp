/*
 * Keeps the data folder path in native separators with a trailing separator. makeCurrent checks a
 * new path and changes the stored one only when the folder exists; otherwise it throws a RunError,
 * and the previous path stays.
 */
#include "base/DataFolder.h"

#include "base/RunError.h"

#include <QDir>
#include <QFileInfo>

namespace quenlark {

DataFolder::DataFolder(const QString& initialFolder) : m_path(withTrailingSeparator(initialFolder)) {}

QString DataFolder::withTrailingSeparator(const QString& path)
{
    QString native = QDir::toNativeSeparators(path);
    // On Windows "C:/data" becomes "C:\data\"; an empty path stays empty, with no separator added.
    if (!native.isEmpty() && !native.endsWith(QDir::separator()))
        native += QDir::separator();
    return native;
}

void DataFolder::makeCurrent(const QString& path)
{
    if (path.isEmpty())
        throw RunError(RunError::BadFileName, QStringLiteral("Bad file name: the folder path is empty"));
    const QString clean = QDir::fromNativeSeparators(path);
#ifdef Q_OS_WIN
    // A drive letter whose root is not a folder, such as a drive with no disk, throws a disk error
    // before the path itself is checked.
    if (clean.size() >= 2 && clean[1] == u':' && !QFileInfo(clean.left(2) + u'/').isDir())
        throw RunError(RunError::DiskNotReady, QStringLiteral("Disk not ready: ") + clean.left(2));
#endif
    const QFileInfo info(clean);
    if (!info.isDir())
        throw RunError::pathNotFound(path);
    // The absolute path resolves a relative folder against the working folder.
    m_path = withTrailingSeparator(info.absoluteFilePath());
}

} // namespace quenlark
