#include "store/RecordLoader.h"

#include "base/DataFolder.h"
#include "base/FileAccess.h"
#include "base/FileListing.h"
#include "base/KeepAlive.h"
#include "base/Workers.h"
#include "base/RunError.h"
#include "text/Text8Bit.h"
#include "text/FoldedText.h"
#include "store/ListedRecord.h"
#include "store/RecordFile.h"
#include "store/RecordListing.h"
#include "store/RecordTable.h"
#include "text/TopicLine.h"

#include <QDateTime>
#include <QHash>
#include <QScopeGuard>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <semaphore>
#include <system_error>
#include <thread>

namespace quenlark {

namespace {

// Reads a file the listing took for a record. Nothing (nullopt) for a sync tool's
// leftover gone since the listing; throws FileNotRead, unread, for a file that cannot
// be a record (far too large, or no ordinary file), and RunError for any other failure.
std::optional<TableRecord> readListedTableRecord(const DataFolder& folder, const QString& name)
{
    const std::optional<QByteArray> bytes = readListedBytes(folder.filePath(name), name);
    if (!bytes)
        return std::nullopt;
    return listedTableRecord(*bytes, name);
}

// What reading one listed file off the user-interface thread gave: its row and topic
// line, or nothing when anything was out of the ordinary (the file is then read again
// the usual way, which meets and reports whatever it was).
struct QuietReading
{
    bool done = false;
    TableRecord record;
    QString line;
    FileStamp stamp; // taken when the file was opened, before its bytes were read
};

// The bytes of an ordinary file of the folder of at most the record cap, read with one
// open, one status and one read where the system allows it; nothing for anything else
// (a failure, a link, a file too large or grown since its size was taken).
// Touches nothing of the user interface, so it may run on any thread. 'bytes' is reused
// from file to file (its room kept), so that no file costs an allocation of its own.
bool quietBytes(int folderFd, const QString& folderPath, const QString& name, qint64 nowMs, QByteArray& bytes,
                FileStamp& stamp, bool* waitedForDisk = nullptr)
{
#if !defined(Q_OS_LINUX) && !defined(Q_OS_DARWIN)
    stamp = fileStampOf(folderPath + name, nowMs); // taken before the bytes are read
#endif
    FileVersion version;
    if (readSmallFile(folderFd, folderPath, name,
                      {.maxBytes = kLargestRecordFile, .waitedForDisk = waitedForDisk}, bytes,
                      &version) != SmallFileFound::Read ||
        bytes.size() != version.size)
        return false;
#if defined(Q_OS_LINUX) || defined(Q_OS_DARWIN)
    static_cast<FileVersion&>(stamp) = version;
    stamp = settled(stamp, nowMs);
#endif
    return true;
}

// How many of the readers of a folder read at once: as many as turn bytes into rows
// while the files come from memory (more would only take turns on the cores), all of
// them once the disk is seen to be slow (a few reads that waited on it).
class ReadersAtWork
{
public:
    ReadersAtWork(int threads, bool slow) : m_threads(threads), m_slow(slow) {}

    // Waits for a place; false when every reader may read (no place to give back).
    bool enter()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_slow || m_active < m_threads; });
        if (m_slow)
            return false;
        ++m_active;
        return true;
    }
    void leave(bool entered)
    {
        if (entered) {
            const std::lock_guard<std::mutex> lock(m_mutex);
            --m_active;
        }
        m_changed.notify_one();
    }
    // Told how long a file took to read, and whether the system said its bytes had to
    // come from the disk: a few that waited on the disk let every reader in. (A fast disk
    // answers in well under the time that tells a wait by itself.)
    void tookMs(double ms, bool waitedForDisk)
    {
        constexpr double kWaitedOnDisk = 2.0;
        constexpr int kSlowReads = 4;
        if ((ms < kWaitedOnDisk && !waitedForDisk) || m_slowSeen.fetch_add(1) + 1 != kSlowReads)
            return;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_slow = true;
        }
        m_changed.notify_all();
    }

private:
    const int m_threads;
    bool m_slow;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_active = 0;
    std::atomic<int> m_slowSeen{0};
};

// Reads the listed files from 'first' up to 'end' quietly into their places; the bytes
// read are turned into rows only while a place among the 'working' threads is had.
void readQuietly(int folderFd, const QString& folderPath, qint64 nowMs, const QStringList& names,
                 qsizetype first, qsizetype end, bool withLines, std::vector<QuietReading>& into,
                 std::counting_semaphore<>& working, ReadersAtWork& readers)
{
    thread_local QByteArray bytes;
    const bool entered = readers.enter();
    const auto leave = qScopeGuard([&] { readers.leave(entered); });
    for (qsizetype i = first; i < end; ++i) {
        try {
            QuietReading& reading = into[std::size_t(i)];
            const auto started = std::chrono::steady_clock::now();
            bool waited = false;
            const bool read = quietBytes(folderFd, folderPath, names[i], nowMs, bytes, reading.stamp,
                                         entered ? &waited : nullptr);
            if (entered)
                readers.tookMs(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                        .count(),
                    waited);
            if (!read)
                continue;
            working.acquire();
            const auto release = qScopeGuard([&working] { working.release(); });
            reading.record = listedTableRecord(bytes, names[i]);
            if (withLines)
                reading.line = TopicLine(reading.record.subject(), names[i]);
            reading.done = true;
        } catch (...) {
            // Left to the usual reading, which meets the failure again and reports it.
            into[std::size_t(i)] = QuietReading();
        }
    }
}

// How many threads turn a folder's bytes into rows: the plan's number, else two where
// the machine has more than one core.
int readingThreads(const ReadingPlan& plan)
{
    if (plan.threads > 0)
        return plan.threads;
    return std::thread::hardware_concurrency() > 1 ? 2 : 1;
}

// How many of a folder's files are read at once: most of the time a reader waits on the
// disk, so sixteen keep a cold disk busy while the work on the bytes stays with
// 'threads'.
int readingReaders(const ReadingPlan& plan, int threads)
{
    constexpr int kReadsInFlight = 16;
    if (plan.readers > 0)
        return qMax(plan.readers, threads);
    return threads > 1 ? qMax(kReadsInFlight, threads) : threads;
}

// The files of 'names' read ahead by 'readers' threads (this one among them), each
// taking the next 'chunk' files in turn, and turned into rows by at most 'threads' of
// them at once: the readings land in listing order whatever thread made them. Only as
// many files are read ahead as the table can take; the rest are left to the usual
// reading.
std::vector<QuietReading> readAhead(const FolderStamps& stamps, const QString& folderPath,
                                    const QStringList& names, int threads, int readers, int chunk,
                                    bool allReaders, bool withLines)
{
    const qsizetype ahead = qMin<qsizetype>(names.size(), RecordTable::Capacity + 1);
    std::vector<QuietReading> readings(std::size_t(names.size()));
    const int fd = stamps.fd();
    std::counting_semaphore<> working(threads);
    ReadersAtWork atWork(threads, allReaders);
    parallelFor(ahead, readers, chunk, [&](qsizetype first, qsizetype last, bool userInterfaceThread) {
        readQuietly(fd, folderPath, stamps.now(), names, first, last, withLines, readings, working, atWork);
        if (userInterfaceThread)
            keepAlive();
    });
    return readings;
}

} // namespace

void readAllRecords(const DataFolder& folder, RecordTable& table,
                    const std::function<void(const QString&)>& topic, qint64 nowMs, ReadingPlan plan,
                    std::vector<SkippedFile>* skipped)
{
    table.clear();
    const FolderStamps stamps(folder.path(), nowMs ? nowMs : QDateTime::currentMSecsSinceEpoch());
    // With more than one thread the files are read ahead, in parallel, each stamped as
    // it is opened; what they give is then taken in listing order exactly as one thread
    // reading them in turn takes it.
    const int threads = readingThreads(plan);
    const int readers = readingReaders(plan, threads);
    QStringList names;
    std::vector<FileStamp> found;
    const bool stamped = listRecordFiles(folder.path(), stamps, names, found, readers == 1);
    std::vector<QuietReading> readings;
    if (readers > 1 && names.size() > 1)
        readings = readAhead(stamps, folder.path(), names, threads, readers, qMax(1, plan.chunk),
                             plan.allReaders, bool(topic));
    int row = 0;
    // A file that cannot be a record (far too large, or no ordinary file) is left unread
    // and does not stop the others; the first one is reported once they are all in.
    std::optional<FileNotRead> unread;
    int unreadCount = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // The stamp was taken before the bytes are read: a change made while they are
        // read gives a later stamp, so the file is read again next time.
        std::optional<TableRecord> record;
        QString line;
        FileStamp stamp;
        if (std::size_t(i) < readings.size() && readings[std::size_t(i)].done) {
            record = std::move(readings[std::size_t(i)].record);
            line = std::move(readings[std::size_t(i)].line);
            stamp = stamped ? found[std::size_t(i)] : readings[std::size_t(i)].stamp;
        } else {
            stamp = stamped ? found[std::size_t(i)] : stamps.of(names[i]);
            try {
                record = readListedTableRecord(folder, names[i]);
            } catch (const FileNotRead& refused) {
                if (skipped) {
                    skipped->push_back({names[i], stamp, refused.number(), refused.description()});
                    continue;
                }
                if (!unread)
                    unread = refused;
                ++unreadCount;
                continue;
            } catch (const RunError& error) {
                if (!skipped)
                    throw;
                skipped->push_back({names[i], stamp, error.number(), error.description()});
                continue;
            }
            if (!record)
                continue; // a sync tool's leftover, gone since the listing
            if (topic)
                line = TopicLine(record->subject(), names[i]);
        }
        record->stamp = stamp;
        table.setRecord(row++, std::move(*record));
        if (topic)
            topic(line);
    }
    table.setSourceFolder(folder.path());
    if (!unread)
        return;
    QString text = unread->description();
    if (unreadCount > 1)
        text += QStringLiteral(", nor were ") + QString::number(unreadCount - 1) +
                QStringLiteral(" more such files");
    throw RunError(unread->number(), text + QStringLiteral("; the other records were loaded"));
}

// What the reading thread and its owner share: the reading's table and how it ended.
struct FolderReadingAhead::Shared
{
    Shared(const DataFolder& from, qint64 now) : folder(from), nowMs(now) {}
    DataFolder folder;
    qint64 nowMs = 0;
    RecordTable table;
    bool failed = false; // written before 'ended', read after it
    std::atomic<bool> ended{false};
    std::jthread thread; // last: joined before the rest goes
};

namespace {
std::atomic<int> readingsAheadEnded{0};
} // namespace

int FolderReadingAhead::endedSoFar()
{
    return readingsAheadEnded.load();
}

FolderReadingAhead::FolderReadingAhead(const DataFolder& folder, qint64 nowMs)
    : m_shared(std::make_unique<Shared>(folder, nowMs))
{
    Shared* shared = m_shared.get();
    try {
        shared->thread = std::jthread([shared] {
            try {
                readAllRecords(shared->folder, shared->table, {}, shared->nowMs);
            } catch (...) {
                shared->failed = true; // met again, and reported, by the usual reading
            }
            shared->ended = true;
            ++readingsAheadEnded;
        });
    } catch (const std::system_error&) {
        shared->failed = true; // no thread to be had: the usual reading does it all
        shared->ended = true;
        ++readingsAheadEnded;
    }
}

FolderReadingAhead::~FolderReadingAhead() = default;

bool FolderReadingAhead::take(RecordTable& into, const std::function<void()>& waiting)
{
    if (!m_shared)
        return false;
    Shared& shared = *m_shared;
    while (!shared.ended.load()) {
        if (waiting)
            waiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (shared.thread.joinable())
        shared.thread.join();
    const bool ok = !shared.failed;
    if (ok) {
        std::vector<TableRecord> rows(std::size_t(shared.table.count()));
        for (int row = 0; row < shared.table.count(); ++row)
            rows[std::size_t(row)] = shared.table.takeRecord(row);
        into.clear();
        into.replaceAll(std::move(rows));
        into.setSourceFolder(shared.table.sourceFolder());
    }
    m_shared.reset();
    return ok;
}

bool refreshRecords(const DataFolder& folder, RecordTable& table, QStringList& removedTopics,
                    QStringList& addedTopics, qint64 nowMs, const QSet<QString>* changedNames,
                    std::vector<SkippedFile>* skipped)
{
    if (table.sourceFolder().isEmpty() || table.sourceFolder() != folder.path())
        return false;
    const std::size_t skippedBefore = skipped ? skipped->size() : 0;
    try {
        const int oldCount = table.count();
        const FolderStamps stamps(folder.path(), nowMs ? nowMs : QDateTime::currentMSecsSinceEpoch());
        QStringList names;
        std::vector<FileStamp> found;
        // Each file's old row (a file not found is read as a new one, which a full
        // reading would do anyway).
        RowsByName oldRows(table);
        // With the changed names known, a file not among them keeps its row, unlooked-at
        // ('vouched'): the watcher has named every change since before the row was read,
        // so even a row whose stamp was too fresh to settle it holds what is on disk. The
        // stamp itself stays as it was, for a refresh that has no names to go by.
        KnownStamp known;
        int nextRow = 0;
        std::vector<char> vouched(std::size_t(oldCount), 0);
        if (changedNames) {
            known = [&](const char* raw, QString& name, FileStamp& stamp) {
                // Looked for only a few rows on from the last one found, by its bytes (a
                // name of the program's making is ASCII): no name is decoded for it.
                const qsizetype length = qsizetype(std::strlen(raw));
                for (int row = nextRow; row < oldCount && row < nextRow + 8; ++row) {
                    const QString& candidate = table.fileName(row);
                    if (candidate.size() != length || candidate != QLatin1StringView(raw, length))
                        continue;
                    nextRow = row + 1;
                    if (changedNames->contains(candidate))
                        return false;
                    // A file with a second name elsewhere can change under that name
                    // unseen by a watch on this folder: its stamp is always looked at.
                    const FileStamp& before = table.record(row).stamp;
                    if (before.size < 0 || before.links > 1)
                        return false;
                    name = candidate;
                    stamp = before;
                    vouched[std::size_t(row)] = 1;
                    return true;
                }
                return false;
            };
        }
        listRecordFiles(folder.path(), stamps, names, found, true, known);
        if (names.size() > RecordTable::Capacity)
            return false;
        // Each listed file is matched with the row that held it.
        std::vector<char> kept(std::size_t(oldCount), 0);
        // Rows kept for a file that could not be read again: their stamp is forgotten.
        std::vector<char> stale(std::size_t(oldCount), 0);
        std::vector<int> from; // for each new row: its old row, or -1 - index into 'fresh'
        from.reserve(std::size_t(names.size()));
        std::vector<TableRecord> fresh;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& name = names[i];
            const FileStamp& stamp = found[std::size_t(i)];
            const int old = oldRows.rowOf(name);
            if (old >= 0) {
                const FileStamp& before = table.record(old).stamp;
                const bool same =
                    vouched[std::size_t(old)] || (before.known && stamp.known && stamp == before);
                if (!kept[std::size_t(old)] && same) {
                    kept[std::size_t(old)] = 1;
                    from.push_back(old);
                    continue;
                }
            }
            // Read as the full reading reads it. A file refused unread (FileNotRead) ends
            // the refresh: the full reading skips it and reports it. A sync tool's
            // leftover gone since the listing gets no row, as there.
            // The stamp was taken before the bytes are read: a change made while they are
            // read gives a later stamp, so the file is read again next time.
            std::optional<TableRecord> record;
            try {
                record = readListedTableRecord(folder, name);
            } catch (const RunError& error) {
                if (!skipped)
                    throw;
                // Left out, or kept as it was last read: one file never takes others
                // out of the table.
                skipped->push_back({name, stamp, error.number(), error.description()});
                if (old >= 0 && !kept[std::size_t(old)]) {
                    kept[std::size_t(old)] = 1;
                    stale[std::size_t(old)] = 1;
                    from.push_back(old);
                }
                continue;
            }
            if (!record)
                continue;
            record->stamp = stamp;
            from.push_back(-1 - int(fresh.size()));
            fresh.push_back(std::move(*record));
        }
        QHash<QString, int> gone;
        for (int row = 0; row < oldCount; ++row) {
            if (!kept[std::size_t(row)])
                ++gone[TopicLine(table.subject(row), table.fileName(row))];
        }
        for (const TableRecord& record : fresh) {
            const QString line = TopicLine(record.subject(), record.fileName);
            const auto same = gone.find(line);
            if (same != gone.end() && *same > 0)
                --*same;
            else
                addedTopics.append(line);
        }
        for (auto it = gone.cbegin(); it != gone.cend(); ++it) {
            for (int i = 0; i < it.value(); ++i)
                removedTopics.append(it.key());
        }
        std::vector<TableRecord> rows(from.size());
        std::vector<int> unchangedFrom(from.size(), -1);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (from[i] >= 0) {
                rows[i] = table.takeRecord(from[i]);
                unchangedFrom[i] = from[i];
                if (stale[std::size_t(from[i])])
                    rows[i].stamp = FileStamp();
            } else {
                rows[i] = std::move(fresh[std::size_t(-1 - from[i])]);
            }
        }
        table.replaceAll(std::move(rows), unchangedFrom);
        table.setSourceFolder(folder.path());
        return true;
    } catch (const RunError&) {
        removedTopics.clear();
        addedTopics.clear();
        if (skipped)
            skipped->resize(skippedBefore);
        return false;
    }
}

} // namespace quenlark
