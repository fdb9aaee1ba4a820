/*
 * Whole-file read, write and delete that turn each failure into a RunError.
 */
#include "platform/FileAccess.h"

#include "platform/RunError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quenlark {

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QFileInfo info(path);
        // Tells a missing file in an existing folder apart from a missing folder, so the error
        // names the right one.
        if (!info.exists())
            throw info.absoluteDir().exists() ? RunError::fileNotFound(path)
                                              : RunError::pathNotFound(info.absolutePath());
        throw RunError::fromFile(file, path, RunError::Access::Read);
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw RunError::fromFile(file, path, RunError::Access::Read);
    return bytes;
}

void writeWholeFile(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes to a temporary file and replaces the target only on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw RunError::fromFile(file, path, RunError::Access::Write);
    if (file.write(bytes) != bytes.size()) {
        // The error is built before cancelWriting, from the state left by the short write.
        const RunError error = RunError::fromFile(file, path, RunError::Access::Write);
        file.cancelWriting();
        throw error;
    }
    if (!file.commit())
        throw RunError::fromFile(file, path, RunError::Access::Write);
}

void deleteFile(const QString& path)
{
    QFile file(path);
    if (file.remove())
        return;
    const QFileInfo info(path);
    // A dangling symbolic link does not exist for QFileInfo but is still there, so it falls
    // through to the delete error.
    if (!info.exists() && !info.isSymLink())
        throw info.absoluteDir().exists() ? RunError::fileNotFound(path)
                                          : RunError::pathNotFound(info.absolutePath());
    throw RunError::fromFile(file, path, RunError::Access::Delete);
}

} // namespace quenlark
