#pragma once

#include "base/FileAccess.h"
#include "base/FileListing.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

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

// Which file stands under a name, and whether it was changed: its inode number, size
// and status-change time (FileVersion::identity). Where there are no inode numbers the
// inode is 0 and the time is that of the last modification.
using FileIdentity = FileVersion;

// What a written file looks like afterwards: its inode, size and modification time
// (FileVersion::keptByRename). Where there are no inode numbers the inode is 0.
using WrittenStamp = FileVersion;

// The stamp of the regular file under 'path' (a link is not followed); nothing for
// anything else or nothing at all.
std::optional<WrittenStamp> stampOf(const QString& path);

struct FileRead
{
    FileKind kind = FileKind::Missing;
    QByteArray bytes;      // only for an own file
    FileIdentity identity; // only for an own file
};

// Reads 'path' without following a link. With 'oneNameOnly' a file that has further
// (hard) links counts as foreign. A file over 'maxBytes' is not read. Throws RunError
// when an own file cannot be read.
FileRead readOwnFile(const QString& path, qint64 maxBytes, bool oneNameOnly);
// The same, but only the file's first 'headBytes' bytes are read (a file over
// 'maxBytes' is still TooLarge, and never read).
FileRead readOwnFileHead(const QString& path, qint64 maxBytes, bool oneNameOnly, qint64 headBytes);

// A regular file opened to be read and then overwritten where it lies, so that what is
// written goes into the very file that was read, whatever happens to the names meanwhile.
// Nothing follows a link; only a regular file with one name that this user may write is
// taken on.
class FileInPlace
{
public:
    enum class Hold {
        None,
        // Where the system can tell (Linux): the file is taken on only when no other
        // program has it open (after a few brief tries; busy() otherwise), and while it
        // stays open another program's opening of it waits until it is closed, which
        // waiting() tells. Elsewhere, or where the file system cannot, as None.
        Alone,
    };
    // Who waits to open a file held alone.
    enum class Waiting {
        Nobody,
        Reader, // to read it only
        Writer, // to write into it (or cut it)
    };

    // Opens 'path' for reading and writing. Throws RunError when an own file cannot be
    // opened.
    explicit FileInPlace(const QString& path, Hold hold = Hold::None);
    ~FileInPlace();
    FileInPlace(const FileInPlace&) = delete;
    FileInPlace& operator=(const FileInPlace&) = delete;

    // Missing, Own or Foreign.
    FileKind kind() const { return m_kind; }
    // Held alone: another program had the file open at every try; it is open here too,
    // but nothing should be written into it.
    bool busy() const { return m_busy; }
    // Held alone: whether another program is waiting to open the file (it does once the
    // file is closed here). Nobody where the file is not held. Throws RunError.
    Waiting waiting() const;
    // True where a file can be renamed while it is open; elsewhere it is closed first.
    static bool renamesWhileOpen();
    const FileIdentity& identity() const { return m_identity; }
    // The file's stamp as it is now, through the open file. Throws RunError.
    WrittenStamp stamp() const;
    // The file's first 'count' bytes (fewer where it is shorter). Throws RunError.
    QByteArray read(qint64 count);
    // Writes 'bytes' from the start and cuts the file to their length, without syncing.
    // Throws RunError (61 when the disk is full); the file may then hold any mix of its
    // old bytes and the new ones.
    void replaceWith(const QByteArray& bytes);
    // The same, but the file is cut to the new length first and then written from its end
    // to its start, one block at a time: until the first block is written, the file
    // still begins with its old first bytes.
    void replaceFromTheEnd(const QByteArray& bytes);
    // Closes the file (some systems rename no open file); nothing more can be done with
    // it.
    void close();

private:
    QString m_path;
    FileKind m_kind = FileKind::Missing;
    FileIdentity m_identity;
    bool m_busy = false;
    struct Open; // the open file, as the system has it
    std::unique_ptr<Open> m_open;
};

// Overwrites 'path' in place, over its whole length, with lines of 'lineLength' times
// "x" and CR LF, without syncing. Only a regular file with one name is touched; anything
// else is left alone and false returned. Throws RunError when the writing fails.
// 'inode', when given, receives the inode number of the file overwritten.
bool overwriteOwnFile(const QString& path, int lineLength, quint64* inode = nullptr);

// A file created anew (whatever link or file stood under the name is removed first,
// never followed) and written front to back, without syncing.
class NewFileWriter
{
public:
    enum class Access {
        Shared,    // the usual permissions, narrowed by the user's umask
        OwnerOnly, // readable and writable by this user alone
    };
    // Throws RunError.
    explicit NewFileWriter(const QString& path, Access access = Access::Shared);
    ~NewFileWriter();
    NewFileWriter(const NewFileWriter&) = delete;
    NewFileWriter& operator=(const NewFileWriter&) = delete;

    // Throws RunError (61 when the disk is full).
    void append(const QByteArray& bytes);
    // Starts putting what was appended on the disk, without waiting for it (where the
    // system has a way; nothing elsewhere). It makes nothing durable: a sync still does.
    void startWriting();
    // Throws RunError.
    void close();

private:
    QString m_path;
    struct Open; // the open file, as the system has it
    std::unique_ptr<Open> m_open;
};

// Renames a directory entry (a link is renamed, not followed). Throws RunError.
void renameEntry(const QString& from, const QString& to);

// Renames a directory entry unless something (a dangling link included) stands under
// 'to' already; false then, and nothing is renamed. On Linux the check and the rename
// are one step. Throws RunError.
bool renameEntryUnlessTaken(const QString& from, const QString& to);

enum class Renamed {
    Done,    // the new name holds the very file written, unchanged since
    Taken,   // something stands under the new name: nothing was renamed
    NotOurs, // another program had put another file under the old name, or changed the
             // file since it was written: whatever was renamed has its old name back
};

// Gives the file just written ('written': its stamp through its descriptor, taken before
// it was closed) the name 'to', unless something stands there. Names are all a rename
// can go by, and another program (a sync tool, a second copy saving) may put its own file
// under 'from' at any instant: so afterwards 'to' must hold that very file, unchanged, or
// the other program's file goes back to its name. Throws RunError.
Renamed renameWritten(const QString& from, const QString& to, const WrittenStamp& written);

// The names of every entry of 'folder' of any kind, hidden ones included (with 'only':
// those it matches). Throws RunError.
QStringList entryNames(const QString& folder, const std::optional<FilePattern>& only = std::nullopt);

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
