#pragma once

#include "store/RecordTable.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The record files of a folder listed with their stamps, the version of each file that
// tells whether it was changed since it was read.

namespace quenlark {

// 'stamp' as it is known: 'known' only when the file's times lie far enough before
// 'nowMs' for a later change to show in them (two seconds, as on FAT).
FileStamp settled(FileStamp stamp, qint64 nowMs);

// The stamp of the file at 'path' as it is now; not 'known' when it cannot be read or
// was changed within two seconds of 'nowMs' (or later), where time stamps may not tell
// a change apart.
FileStamp fileStampOf(const QString& path, qint64 nowMs);

// Stamps of the files of one folder, looked up by bare name relative to the folder
// where the system allows it (no walk of the whole path for each file).
class FolderStamps
{
public:
    FolderStamps(const QString& folder, qint64 nowMs);
    ~FolderStamps();
    FolderStamps(const FolderStamps&) = delete;
    FolderStamps& operator=(const FolderStamps&) = delete;

    FileStamp of(const QString& name) const;
    qint64 now() const { return m_now; }
    // The open folder, or -1 where the system offers none.
    int fd() const { return m_fd; }

private:
    QString m_folder;
    qint64 m_now;
    int m_fd = -1;
};

// A file known to be unchanged since it was read, by its name as the folder gives it:
// true, with its name and the stamp it had then, for such a file; false for any other
// (it is then listed and looked at as usual).
using KnownStamp = std::function<bool(const char* raw, QString& name, FileStamp& stamp)>;

// The record files of the folder in listing order with their stamps. Without 'stamped'
// the stamps may be left out (unknown) where the listing is made in one pass, to be
// taken when each file is opened; the answer says whether they are there. A file for
// which 'known' gives the stamp it had when it was read is not looked at again.
bool listRecordFiles(const QString& folder, const FolderStamps& stamps, QStringList& names,
                     std::vector<FileStamp>& found, bool stamped = true, const KnownStamp& known = {});

// The row of a table that holds a file, by name, for names asked in listing order. The
// folder mostly lists its files in the order of the rows (the table was read in listing
// order): each name is looked for a few rows on from the last one found, and in a table
// of all names only after many misses (a name not found then is simply read afresh by
// the caller, as a full reading would). The table must not change while it is used.
class RowsByName
{
public:
    explicit RowsByName(const RecordTable& table) : m_table(table) {}
    // The row, or -1.
    int rowOf(const QString& name);

private:
    const RecordTable& m_table;
    QHash<QString, int> m_rows;
    int m_expected = 0;
    int m_misses = 0;
};

// For tests: the record files of 'folder' as the refresh lists them in one pass where
// the system allows it. False when it leaves the listing to listFiles.
bool listedWithStampsAsListFiles(const QString& folder, QStringList& names);

} // namespace quenlark
