#pragma once

#include "base/RunError.h"

#include <QByteArray>
#include <QString>
#include <optional>

class QFileDevice;
struct stat;

namespace quenlark {

// No file that this program reads whole comes near this size; anything larger is refused
// before a byte of it is read, so a planted file cannot exhaust the memory.
constexpr qint64 kLargestFileRead = 16 * 1024 * 1024;

// Which file stands under a name, and which version of it: its inode number, size,
// status-change time (which any write, truncation, rename or new name moves on, and
// which no program can set back) and modification time, in nanoseconds, its device and
// how many names (hard links) it has. Where the system has no inode numbers they are 0,
// and the times are what the system offers.
struct FileVersion
{
    quint64 inode = 0;
    qint64 size = -1;
    qint64 changeNs = 0;
    qint64 modifiedNs = 0;
    quint64 device = 0;
    quint64 links = 1;

    // The file and whether it was changed: its inode, size and status-change time.
    FileVersion identity() const
    {
        FileVersion part;
        part.inode = inode;
        part.size = size;
        part.changeNs = changeNs;
        return part;
    }
    // What a rename leaves as it was: the inode, size and modification time (not the
    // status-change time, which the rename itself moves on). A file is still the one
    // written when this part of its version is the same.
    FileVersion keptByRename() const
    {
        FileVersion part;
        part.inode = inode;
        part.size = size;
        part.modifiedNs = modifiedNs;
        return part;
    }
    bool operator==(const FileVersion&) const = default;
};

#ifdef Q_OS_UNIX
// The version of the file whose status is 'st'.
FileVersion versionOf(const struct stat& st);
#endif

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

// How a small file is read, and which files count.
struct SmallFileRule
{
    qint64 maxBytes = kLargestFileRead; // a larger file is not read at all
    qint64 headBytes = -1;              // 0 or more: only that many of the file's first bytes
    bool oneNameOnly = false;           // a file with further (hard) names counts as foreign
    // Where given, set to true when the file's bytes were not in memory and the reading
    // waited for the disk (told by the system, Linux; elsewhere never set).
    bool* waitedForDisk = nullptr;
};

// What reading a small file found.
enum class SmallFileFound {
    Read,     // an ordinary file of at most the cap: its bytes were read
    Missing,  // nothing under the name
    Foreign,  // a link, a folder, a pipe, a device... or a file with further names
    TooLarge, // an ordinary file over the cap (or grown over it while read): nothing read
    Failed,   // the file could not be opened or read ('failure' tells why)
};

// The one reader of a small file: the ordinary file 'name' of the folder 'folderPath'
// (ending in a separator), opened relative to the folder open as 'folderFd' where the
// system can open folders and one is given (else -1). A link is never followed, and the
// file is opened without waiting, so that a pipe put under the name cannot stall the
// reader. Its status is taken from the open file before a byte is read: anything but an
// ordinary file, and a file over the cap, is refused unread. The whole file is read (a
// file that grows over the cap while it is read is refused), or with 'headBytes' only its
// start. 'bytes' keeps its room from call to call, so that no file costs an allocation of
// its own. 'version', where given, receives the file's version as it was opened;
// 'failure', where given, what went wrong for Failed. Throws nothing and touches nothing
// but the file, so any thread may call it.
SmallFileFound readSmallFile(int folderFd, const QString& folderPath, const QString& name,
                             const SmallFileRule& rule, QByteArray& bytes, FileVersion* version = nullptr,
                             std::optional<RunError>* failure = nullptr);

// Writes a whole file atomically: the new content goes into a hidden temporary beside
// the target, is forced to the disk, and only then takes the target's name. A failure at
// any point (a full disk at the first byte or at the last, a failed sync) removes the
// temporary, leaves the target exactly as it was (or absent when it was absent) and
// throws RunError: 61 "Disk full" when the disk is full, otherwise the failure. A target
// that is a link is replaced by the new file; the file the link pointed to is not
// touched.
void writeWholeFile(const QString& path, const QByteArray& bytes);

// Writes all of 'bytes' to 'out', going on where a write was cut short (the disk filled
// part way), so that the next attempt tells why. Throws RunError as for a failed write
// of 'name' (61 when the disk is full); a write that takes no byte at all is a full disk.
void writeAll(QFileDevice& out, const QByteArray& bytes, const QString& name);

#ifdef Q_OS_UNIX
// The most one write() is asked for; larger writes go in several.
constexpr qint64 kLargestSystemWrite = qint64(1) << 30;

// Writes all 'size' bytes to the open file 'fd' (at its position; writeAllAt: from
// 'offset'), going on where a write was cut short or interrupted. False with errno set
// when a write fails; a write that takes no byte at all (the system's way of saying that
// there is no more room on some devices) is a failure with errno ENOSPC, so that it is
// reported as a full disk rather than tried for ever.
bool writeAll(int fd, const char* data, qint64 size);
bool writeAllAt(int fd, const char* data, qint64 size, qint64 offset);

// Reads up to 'count' bytes from 'offset' of the open file 'fd' into 'to', stopping early
// only at the file's end: the bytes read, or -1 with errno set.
qsizetype readAllAt(int fd, char* to, qsizetype count, qint64 offset);
#endif

// Deletes a file; throws RunError 53 when it does not exist, 75/70 when it cannot go.
// A link is removed itself; what it points to stays.
void deleteFile(const QString& path);

} // namespace quenlark
