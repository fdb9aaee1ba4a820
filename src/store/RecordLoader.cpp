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
#include "store/RecordTable.h"
#include "text/TopicLine.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QUtf8StringView>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>

#if defined(Q_OS_LINUX) || defined(Q_OS_DARWIN)
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quenlark {

namespace {

// Where the two fields of a record file of the plain shape the program writes end:
// "subject" CR LF "body" (anything after the body's closing quote is never read).
// Read by the field reader, such a text gives exactly the fields [1, q1) and
// [q1 + 4, q2). No answer for any other shape.
template <typename View> bool plainFieldEnds(View text, qsizetype& q1, qsizetype& q2)
{
    // The same code reads bytes and UTF-16 text: each character is made of the view's own
    // character type.
    using Char = std::remove_cvref_t<decltype(text[0])>;
    const Char quote(u'"'), cr(u'\r'), lf(u'\n');
    if (text.size() < 5 || text[0] != quote)
        return false;
    q1 = text.indexOf(quote, 1);
    if (q1 < 0 || q1 + 4 > text.size() || text[q1 + 1] != cr || text[q1 + 2] != lf || text[q1 + 3] != quote)
        return false;
    q2 = text.indexOf(quote, q1 + 4);
    return q2 >= 0;
}

TableRecord fromTexts(const QString& name, const QString& subject, const QString& body)
{
    return TableRecord::fromTexts(name, subject, body);
}

// Two times of the same file closer than this may not be told apart on some file
// systems (two seconds on FAT).
constexpr qint64 kStampMarginNs = 2'000'000'000;

} // namespace

TableRecord tableRecordFromBytes(const QByteArray& bytes, const QString& name)
{
    qsizetype q1 = 0, q2 = 0;
    if (plainFieldEnds(QByteArrayView(bytes), q1, q2)) {
        // ASCII fields read as themselves whatever the rest of the file holds; a file
        // that is all UTF-8 reads as UTF-8, any other as Windows-1252 (as decode8Bit
        // reads it). Either way the fields are folded straight from their bytes. (The
        // bytes before and between the fields are ASCII, so the file is UTF-8 when its
        // fields and what follows the body are.)
        const QByteArrayView subject(bytes.constData() + 1, q1 - 1);
        const QByteArrayView body(bytes.constData() + q1 + 4, q2 - q1 - 4);
        // The fields are tried as UTF-8 first (ASCII reads alike); they hold all but a
        // few bytes of the file, the rest is checked apart.
        TableRecord record;
        if (TableRecord::fromCodedFields(record, name, subject, body, TableRecord::Coding::Utf8) &&
            QUtf8StringView(QByteArrayView(bytes).sliced(q2)).isValidUtf8())
            return record;
        if (!QUtf8StringView(bytes).isValidUtf8() &&
            TableRecord::fromCodedFields(record, name, subject, body, TableRecord::Coding::Windows1252))
            return record;
        // UTF-8 beyond what is folded straight from bytes (characters beyond U+FFFF):
        // decoded as the reader decodes it, the fields taken in place.
        const QString text = decode8Bit(bytes);
        if (plainFieldEnds(QStringView(text), q1, q2))
            return fromTexts(name, text.mid(1, q1 - 1), text.mid(q1 + 4, q2 - q1 - 4));
    }
    const StoredRecord record = parseRecordFile(bytes, name);
    return fromTexts(name, record.subject, record.body);
}

namespace {

#if defined(Q_OS_LINUX) || defined(Q_OS_DARWIN)
FileStamp stampOfStat(const struct stat& st)
{
    FileStamp stamp;
#if defined(Q_OS_DARWIN)
    const auto& m = st.st_mtimespec;
    const auto& c = st.st_ctimespec;
#else
    const auto& m = st.st_mtim;
    const auto& c = st.st_ctim;
#endif
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(m.tv_sec) * 1'000'000'000 + m.tv_nsec;
    stamp.changedNs = qint64(c.tv_sec) * 1'000'000'000 + c.tv_nsec;
    stamp.inode = quint64(st.st_ino);
    stamp.device = quint64(st.st_dev);
    stamp.links = quint64(st.st_nlink);
    return stamp;
}
#endif

FileStamp settled(FileStamp stamp, qint64 nowMs)
{
    const qint64 newest = qMax(stamp.modifiedNs, stamp.changedNs);
    stamp.known = stamp.size >= 0 && newest < nowMs * 1'000'000 - kStampMarginNs;
    return stamp;
}

// Stamps of the files of one folder, looked up by bare name relative to the folder
// where the system allows it (no walk of the whole path for each file).
class FolderStamps
{
public:
    FolderStamps(const QString& folder, qint64 nowMs) : m_folder(folder), m_now(nowMs)
    {
#if defined(Q_OS_LINUX) || defined(Q_OS_DARWIN)
        m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
#endif
    }
    ~FolderStamps()
    {
#if defined(Q_OS_LINUX) || defined(Q_OS_DARWIN)
        if (m_fd >= 0)
            ::close(m_fd);
#endif
    }
    FolderStamps(const FolderStamps&) = delete;
    FolderStamps& operator=(const FolderStamps&) = delete;

    FileStamp of(const QString& name) const
    {
#if defined(Q_OS_LINUX) || defined(Q_OS_DARWIN)
        if (m_fd >= 0) {
            struct stat st
            {
            };
            if (::fstatat(m_fd, QFile::encodeName(name).constData(), &st, 0) != 0)
                return FileStamp();
            return settled(stampOfStat(st), m_now);
        }
#endif
        return fileStampOf(m_folder + name, m_now);
    }
    qint64 now() const
    {
        return m_now;
    }
    // The open folder, or -1 where the system offers none.
    int fd() const
    {
        return m_fd;
    }

private:
    QString m_folder;
    qint64 m_now;
    int m_fd = -1;
};

} // namespace

FileStamp fileStampOf(const QString& path, qint64 nowMs)
{
#if defined(Q_OS_LINUX) || defined(Q_OS_DARWIN)
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return FileStamp();
    return settled(stampOfStat(st), nowMs);
#else
    FileStamp stamp;
    const QFileInfo info(path);
    if (!info.exists())
        return stamp;
    stamp.size = info.size();
    stamp.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1'000'000;
    stamp.changedNs = info.metadataChangeTime().toMSecsSinceEpoch() * 1'000'000;
    return settled(stamp, nowMs);
#endif
}

namespace {

// A file known to be unchanged since it was read, by its name as the folder gives it:
// true, with its name and the stamp it had then, for such a file; false for any other
// (it is then listed and looked at as usual).
using KnownStamp = std::function<bool(const char* raw, QString& name, FileStamp& stamp)>;

// The files of 'folder' as listFiles lists them, each with its stamp, in one pass over
// the folder. It answers only for a folder whose entries all say what they are and are
// ordinary files, folders, or other non-files (which listFiles leaves out); for a link,
// or where the file system does not tell the kind, the answer is false and listFiles is
// asked instead. Without 'stamped' no file is looked at (the stamps are left unknown);
// a file for which 'known' gives the stamp it had when it was read is not looked at
// either.
bool listWithStamps(const QString& folder, const FilePattern& pattern, const FolderStamps& stamps,
                    QStringList& names, std::vector<FileStamp>& found, bool stamped = true,
                    const KnownStamp& known = {})
{
#ifdef Q_OS_LINUX
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return false;
    const int fd = ::dirfd(dir);
    bool answered = true;
    while (const dirent* entry = ::readdir(dir)) {
        const char* raw = entry->d_name;
        if (raw[0] == '.') // hidden, and the folder itself and its parent
            continue;
        if (entry->d_type == DT_DIR || entry->d_type == DT_FIFO || entry->d_type == DT_SOCK ||
            entry->d_type == DT_CHR || entry->d_type == DT_BLK)
            continue;
        if (entry->d_type != DT_REG) {
            answered = false;
            break;
        }
        FileStamp stamp;
        if (known) {
            QString name;
            if (known(raw, name, stamp)) {
                names.append(name);
                found.push_back(stamp);
                continue;
            }
        }
        const QString name = QFile::decodeName(raw);
        if (!pattern.matches(name))
            continue;
        struct stat st
        {
        };
        if (stamped && ::fstatat(fd, raw, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (!S_ISREG(st.st_mode)) {
                answered = false;
                break;
            }
            stamp = settled(stampOfStat(st), stamps.now());
        }
        names.append(name);
        found.push_back(stamp);
    }
    ::closedir(dir);
    return answered;
#else
    Q_UNUSED(folder);
    Q_UNUSED(pattern);
    Q_UNUSED(stamps);
    Q_UNUSED(names);
    Q_UNUSED(found);
    Q_UNUSED(stamped);
    Q_UNUSED(known);
    return false;
#endif
}

// The record files of the folder in listing order with their stamps. Without 'stamped'
// the stamps may be left out (unknown) where the listing is made in one pass, to be
// taken when each file is opened; the answer says whether they are there. 'known' as
// for listWithStamps.
bool listRecordFiles(const QString& folder, const FolderStamps& stamps, QStringList& names,
                     std::vector<FileStamp>& found, bool stamped = true, const KnownStamp& known = {})
{
    if (listWithStamps(folder, FilePattern::records(), stamps, names, found, stamped, known))
        return stamped;
    names = listFiles(folder, FilePattern::records());
    found.clear();
    for (const QString& name : names)
        found.push_back(stamps.of(name));
    return true;
}

} // namespace

bool listedWithStampsAsListFiles(const QString& folder, QStringList& names)
{
    const FolderStamps stamps(folder, QDateTime::currentMSecsSinceEpoch());
    std::vector<FileStamp> found;
    return listWithStamps(folder, FilePattern::records(), stamps, names, found);
}

namespace {

// A listed file's bytes in table form. A file of the program's making, or of the plain
// shape, reads as tableRecordFromBytes reads it; a file of another making that holds
// fewer than two fields is taken with the fields it has (see parseListedRecord).
TableRecord listedTableRecord(const QByteArray& bytes, const QString& name)
{
    qsizetype q1 = 0, q2 = 0;
    if (isProgramMadeName(name) || plainFieldEnds(QByteArrayView(bytes), q1, q2))
        return tableRecordFromBytes(bytes, name);
    const StoredRecord record = parseListedRecord(bytes, name);
    return fromTexts(name, record.subject, record.body);
}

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

} // namespace

namespace {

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
// (a failure, a link to no file, a file too large or grown since its size was taken).
// Touches nothing of the user interface, so it may run on any thread. 'bytes' is reused
// from file to file (its room kept), so that no file costs an allocation of its own.
bool quietBytes(int folderFd, const QString& folderPath, const QString& name, qint64 nowMs, QByteArray& bytes,
                FileStamp& stamp)
{
#if defined(Q_OS_LINUX) || defined(Q_OS_DARWIN)
    struct stat st
    {
    };
    if (!readSmallFileAt(folderFd, folderPath, name, kLargestRecordFile, bytes, &st))
        return false;
    stamp = settled(stampOfStat(st), nowMs);
    return true;
#else
    stamp = fileStampOf(folderPath + name, nowMs);
    return readSmallFileAt(folderFd, folderPath, name, kLargestRecordFile, bytes);
#endif
}

// Reads the listed files from 'first' up to 'end' quietly into their places.
void readQuietly(int folderFd, const QString& folderPath, qint64 nowMs, const QStringList& names,
                 qsizetype first, qsizetype end, bool withLines, std::vector<QuietReading>& into)
{
    thread_local QByteArray bytes;
    for (qsizetype i = first; i < end; ++i) {
        try {
            QuietReading& reading = into[std::size_t(i)];
            if (!quietBytes(folderFd, folderPath, names[i], nowMs, bytes, reading.stamp))
                continue;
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

// How many threads read a folder: the plan's number, else two where the machine has
// more than one core.
int readingThreads(const ReadingPlan& plan)
{
    if (plan.threads > 0)
        return plan.threads;
    return std::thread::hardware_concurrency() > 1 ? 2 : 1;
}

// The files of 'names' read ahead on 'threads' threads (this one among them), each
// taking the next 'chunk' files in turn: the readings land in listing order whatever
// thread made them. Only as many files are read ahead as the table can take; the rest
// are left to the usual reading.
std::vector<QuietReading> readAhead(const FolderStamps& stamps, const QString& folderPath,
                                    const QStringList& names, int threads, int chunk, bool withLines)
{
    const qsizetype ahead = qMin<qsizetype>(names.size(), RecordTable::Capacity + 1);
    std::vector<QuietReading> readings(std::size_t(names.size()));
    const int fd = stamps.fd();
    parallelFor(ahead, threads, chunk, [&](qsizetype first, qsizetype last, bool userInterfaceThread) {
        readQuietly(fd, folderPath, stamps.now(), names, first, last, withLines, readings);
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
    QStringList names;
    std::vector<FileStamp> found;
    const bool stamped = listRecordFiles(folder.path(), stamps, names, found, threads == 1);
    std::vector<QuietReading> readings;
    if (threads > 1 && names.size() > 1)
        readings = readAhead(stamps, folder.path(), names, threads, qMax(1, plan.chunk), bool(topic));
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
        // The listing mostly goes in row order: each file's old row is looked for a few
        // rows on from the last one found, and by name only after many misses (a file
        // not found is read as a new one, which a full reading would do anyway).
        QHash<QString, int> rowsByName;
        int misses = 0;
        auto oldRowOf = [&](const QString& name, int expected) {
            for (int row = expected; row < oldCount && row < expected + 8; ++row) {
                if (table.fileName(row) == name)
                    return row;
            }
            if (++misses <= 64)
                return -1;
            if (rowsByName.isEmpty()) {
                rowsByName.reserve(oldCount);
                for (int row = 0; row < oldCount; ++row)
                    rowsByName.insert(table.fileName(row), row);
            }
            return rowsByName.value(name, -1);
        };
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
        // Each listed file is matched with the row that held it (see oldRowOf).
        std::vector<char> kept(std::size_t(oldCount), 0);
        // Rows kept for a file that could not be read again: their stamp is forgotten.
        std::vector<char> stale(std::size_t(oldCount), 0);
        std::vector<int> from; // for each new row: its old row, or -1 - index into 'fresh'
        from.reserve(std::size_t(names.size()));
        std::vector<TableRecord> fresh;
        int expected = 0;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString& name = names[i];
            const FileStamp& stamp = found[std::size_t(i)];
            const int old = oldRowOf(name, expected);
            if (old >= 0) {
                expected = old + 1;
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
