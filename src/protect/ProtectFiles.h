#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace quenlark {

// File operations for encrypting and restoring a data folder. Whoever can write into the
// folder (a shared or synced one) can plant a link or a second name for a file elsewhere,
// so nothing here follows a link: a file is read, overwritten or taken over only when it
// is a regular file, and overwritten only when this is its one name.

// What stands under a name.
enum class FileKind {
    Missing,  // nothing
    Own,      // a regular file (with one name, where that was asked for)
    Foreign,  // a symbolic link, a file with further names, a folder, a device, a FIFO...
    TooLarge, // a regular file larger than the caller's cap
};

struct FileRead
{
    FileKind kind = FileKind::Missing;
    QByteArray bytes; // only for an own file
};

// Reads 'path' without following a link. With 'oneNameOnly' a file that has further
// (hard) links counts as foreign. A file over 'maxBytes' is not read. Throws RunError
// when an own file cannot be read.
FileRead readOwnFile(const QString& path, qint64 maxBytes, bool oneNameOnly);

// Overwrites 'path' in place, over its whole length, with lines of 'lineLength' times
// "x" and CR LF, without syncing. Only a regular file with one name is touched; anything
// else is left alone and false returned. Throws RunError when the writing fails.
bool overwriteOwnFile(const QString& path, int lineLength);

// Creates 'path' anew with 'bytes' (whatever link or file stood under the name is
// removed first, never followed), without syncing. Throws RunError.
void writeNewFile(const QString& path, const QByteArray& bytes);

// Renames a directory entry (a link is renamed, not followed). Throws RunError.
void renameEntry(const QString& from, const QString& to);

// Removes a directory entry (a link itself, never its target); a missing one is fine.
// Throws RunError when it cannot go.
void removeEntry(const QString& path);

// Removes every entry of 'paths' as removeEntry does. Freeing a file's blocks can make
// the removal wait for the device (a file system mounted with "discard" trims each
// file's blocks before the call returns), so several removals are under way at once
// while this thread keeps the window painted. Throws the first failure once every
// removal has ended; an entry whose removal failed, or was not reached, is still there.
void removeEntries(const QStringList& paths);

// True when anything, a dangling link included, stands under 'path'.
bool entryExists(const QString& path);

// Makes durable what was written in 'folder' so far, file contents and names: one
// sync of the file system on Linux; elsewhere each of 'written' (paths in the folder)
// and then the folder itself. The sync runs on a helper thread while this one keeps the
// window painted. Throws RunError.
void syncFolder(const QString& folder, const QStringList& written);

} // namespace quenlark
