#pragma once

#include <QByteArray>
#include <QString>

namespace quenlark {

// Reads a whole file; throws RunError (53 file not found, 70 permission denied, ...).
QByteArray readWholeFile(const QString& path);

// Writes a whole file atomically: the target keeps its old content until the new content
// is completely on disk, then the new file takes its place. A crash or a full disk
// leaves either the old file or the new one, never a torn one. Throws RunError.
void writeWholeFile(const QString& path, const QByteArray& bytes);

// Deletes a file; throws RunError 53 when it does not exist, 75/70 when it cannot go.
void deleteFile(const QString& path);

} // namespace quenlark
