#pragma once

#include "store/RecordFile.h"
#include "store/RecordListing.h"
#include "store/RecordTable.h"

#include <QByteArray>
#include <QString>
#include <QSet>
#include <QStringList>
#include <functional>
#include <vector>

namespace quenlark {

class DataFolder;

// How readAllRecords reads: on how many threads (0: two where the machine has more
// than one core, else one), each taking 'chunk' files at a time. One thread reads the
// files in turn on the calling thread; more give exactly the same table, topics and
// errors.
struct ReadingPlan
{
    int threads = 0;
    int chunk = 64;
};

// A listed file that a reading following the folder left out because it could not be
// read or parsed: its name, its stamp when it was listed, and the error met.
struct SkippedFile
{
    QString name;
    FileStamp stamp;
    int number = 0;
    QString description;
};

// Reads every record file of the data folder ("*.ac*", in listing order) into the table
// from row 0 on and hands the TopicLine of each to 'topic', when given. The table is
// emptied first.
// Throws RunError on the first failure (a missing folder, a file that cannot be read or
// holds fewer than two fields, a 32001st record); the rows and topics made before it
// remain. A file refused unread (larger than any record, or no ordinary file) is
// skipped instead, and reported by a RunError once every other record is read. A file
// whose name the program did not make (a sync tool's leftover) is read as
// readListedRecord reads it. Each row keeps the stamp its file had (see fileStampOf, 'nowMs' 0 for the
// clock's time).
// With 'skipped' given (a reading that follows changes made elsewhere), no single file
// stops the reading or is reported by it: a file that cannot be read or parsed, or is
// refused unread, is left out and added to 'skipped'; only a failure of the folder
// itself, or a 32001st record, still throws.
void readAllRecords(const DataFolder& folder, RecordTable& table,
                    const std::function<void(const QString&)>& topic = {}, qint64 nowMs = 0,
                    ReadingPlan plan = {}, std::vector<SkippedFile>* skipped = nullptr);

// Brings a table read from the data folder in step with it, reading again only the
// files whose stamp (size, times, identity) differs from what was read, and leaves the
// table exactly as readAllRecords would (same rows, same order, same texts). The
// TopicLines of rows that went or changed are added to 'removedTopics', those of rows
// that came or changed to 'addedTopics' (a line in both is in neither). False, with the
// table untouched, when the table was not read from this folder or anything fails: the
// caller then reads the whole folder, which meets and reports the failure itself (a
// file refused unread is such a failure, so that it is skipped and reported there).
// 'changedNames', when given, are the only files that may have changed since the table
// was last brought in step (as a folder watcher vouches): the stamps of the others are
// not looked at again, only the folder's listing.
// With 'skipped' given, a file that cannot be read or parsed (or is refused unread) does
// not end the refresh: it keeps the row it had (its stamp forgotten, so that every later
// reading looks at it again) or gets none, and is added to 'skipped'.
bool refreshRecords(const DataFolder& folder, RecordTable& table, QStringList& removedTopics,
                    QStringList& addedTopics, qint64 nowMs = 0, const QSet<QString>* changedNames = nullptr,
                    std::vector<SkippedFile>* skipped = nullptr);

} // namespace quenlark
