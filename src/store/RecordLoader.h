#pragma once

#include "store/RecordFile.h"
#include "store/RecordListing.h"
#include "store/RecordTable.h"

#include <QByteArray>
#include <QString>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace quenlark {

class DataFolder;

// How readAllRecords reads: how many threads turn bytes into rows at once ('threads', 0:
// two where the machine has more than one core, else one) and how many files are read
// at most ('readers', 0: sixteen where more than one thread takes part, else as many as
// 'threads'; never fewer than 'threads'), each reader taking 'chunk' files at a time. A
// cold disk answers many reads in flight far sooner than one after another, while the
// work on the bytes stays on the cores; files that come from memory are read by as many
// readers as 'threads' (more would only take turns on the cores) until a few reads are
// seen to wait on the disk, or from the start with 'allReaders'. One thread reads the
// files in turn on the calling thread; more, or more readers, give exactly the same
// table, topics and errors.
struct ReadingPlan
{
    int threads = 0;
    int chunk = 64;
    int readers = 0;
    bool allReaders = false;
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

// A whole reading of the data folder (as readAllRecords with no topics, on the usual
// plan) made on a thread of its own, so that it goes on while the user interface waits
// for something else, such as the user answering a message. Started when made; the
// destructor waits for the reading to end. What it read is good only as a start: the
// folder may change meanwhile, so the taker brings it in step (refreshRecords, with the
// folder watcher's names of the changes since before the reading began, or the stamps).
class FolderReadingAhead
{
public:
    FolderReadingAhead(const DataFolder& folder, qint64 nowMs = 0);
    ~FolderReadingAhead();
    FolderReadingAhead(const FolderReadingAhead&) = delete;
    FolderReadingAhead& operator=(const FolderReadingAhead&) = delete;

    // Waits for the reading to end, calling 'waiting' every millisecond or so. True
    // when it ended without any failure: the rows it read then replace those of 'into',
    // which is left as readAllRecords would have left it then (its source folder set).
    // False, with 'into' untouched, when anything failed (the caller then reads the folder
    // the usual way, which meets and reports the failure itself). Once only.
    bool take(RecordTable& into, const std::function<void()>& waiting = {});

    // How many readings ahead of this process have ended so far, taken or not (for tests
    // that change the folder after a reading ahead is done).
    static int endedSoFar();

private:
    struct Shared;
    std::unique_ptr<Shared> m_shared;
};

} // namespace quenlark
