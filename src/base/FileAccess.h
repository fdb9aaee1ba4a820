#pragma once

#include "base/RunError.h"

#include <QByteArray>
#include <QString>

struct stat;

namespace quenlark {

// No file that this program reads whole comes near this size; anything larger is refused
// before a byte of it is read, so a planted file cannot exhaust the memory.
constexpr qint64 kLargestFileRead = 16 * 1024 * 1024;

// A file refused before it was read: it is not an ordinary file (a folder, a pipe, a
// device, a link to one) or it is larger than the reader allows. Nothing was read, and
// the file was left as it was.
class FileNotRead : public RunError
{
public:
    using RunError::RunError;
};

// Reads a whole file; throws RunError (53 file not found, 70 permission denied, ...).
// Only an ordinary file is read (a link to one is followed); it is opened without
// waiting, so a pipe cannot stall the program. A file of more than 'maxBytes' bytes, or
// anything that is not an ordinary file, throws FileNotRead (75).
QByteArray readWholeFile(const QString& path, qint64 maxBytes = kLargestFileRead);

// The first 'maxBytes' bytes of an ordinary file (all of it when it is shorter), with
// the file's whole size in 'fileSize'. The same checks as readWholeFile.
QByteArray readFileStart(const QString& path, qint64 maxBytes, qint64* fileSize = nullptr);

// The quick read for readers that go through a folder's files on several threads: the
// whole of the ordinary file 'name' of the folder open as 'folderFd' ('folderPath' where
// the system cannot open folders), when it holds at most 'maxBytes' bytes. One open
// without waiting, one status taken before the bytes, and mostly one read; 'bytes' keeps
// its room from call to call, so that no file costs an allocation of its own. A file
// longer than the limit is never read. False for anything else (a failure, no ordinary
// file, too long, grown since its status was taken): the caller then reads that file the
// general way, which reports what it meets. 'status', where given on POSIX systems,
// receives the file's status. Touches nothing but the file, so any thread may call it.
bool readSmallFileAt(int folderFd, const QString& folderPath, const QString& name, qint64 maxBytes,
                     QByteArray& bytes, struct stat* status = nullptr);

// Writes a whole file atomically: the new content goes into a hidden temporary beside
// the target, is forced to the disk, and only then takes the target's name. A failure at
// any point (a full disk at the first byte or at the last, a failed sync) removes the
// temporary, leaves the target exactly as it was (or absent when it was absent) and
// throws RunError: 61 "Disk full" when the disk is full, otherwise the failure. A target
// that is a link is replaced by the new file; the file the link pointed to is not
// touched.
void writeWholeFile(const QString& path, const QByteArray& bytes);

// Deletes a file; throws RunError 53 when it does not exist, 75/70 when it cannot go.
// A link is removed itself; what it points to stays.
void deleteFile(const QString& path);

} // namespace quenlark
