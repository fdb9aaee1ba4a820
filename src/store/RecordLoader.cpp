#include "store/RecordLoader.h"

#include "platform/DataFolder.h"
#include "platform/FileAccess.h"
#include "platform/FileListing.h"
#include "platform/RunError.h"
#include "platform/Text8Bit.h"
#include "search/FoldedText.h"
#include "store/RecordFile.h"
#include "store/TopicLine.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <optional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace quenlark {

namespace {

// Where the two fields of a record file of the plain shape the program writes end:
// "subject" CR LF "body" (anything after the body's closing quote is never read).
// Read by the field reader, such a text gives exactly the fields [1, q1) and
// [q1 + 4, q2). No answer for any other shape.
template <typename View> bool plainFieldEnds(View text, qsizetype& q1, qsizetype& q2)
{
    if (text.size() < 5 || text[0] != '"')
        return false;
    q1 = text.indexOf('"', 1);
    if (q1 < 0 || q1 + 4 > text.size() || text[q1 + 1] != '\r' || text[q1 + 2] != '\n' || text[q1 + 3] != '"')
        return false;
    q2 = text.indexOf('"', q1 + 4);
    return q2 >= 0;
}

TableRecord fromTexts(const QString& name, const QString& subject, const QString& body)
{
    return TableRecord{name, CompactText::fromText(subject), CompactText::fromText(body), searchableOf(subject, body),
                       FileStamp()};
}

// Two times of the same file closer than this may not be told apart on some file
// systems (two seconds on FAT).
constexpr qint64 kStampMarginNs = 2'000'000'000;

} // namespace

TableRecord tableRecordFromBytes(const QByteArray& bytes, const QString& name)
{
    qsizetype q1 = 0, q2 = 0;
    if (plainFieldEnds(QByteArrayView(bytes), q1, q2)) {
        const char* subject = bytes.constData() + 1;
        const qsizetype subjectLength = q1 - 1;
        const char* body = bytes.constData() + q1 + 4;
        const qsizetype bodyLength = q2 - q1 - 4;
        // ASCII fields read as themselves whatever the rest of the file holds; a file
        // that is not UTF-8 reads as Windows-1252. Either way the bytes are kept and
        // folded as they stand.
        auto fromBytes = [&](FieldBytes kind) -> std::optional<TableRecord> {
            QByteArray searchable;
            searchable.reserve(subjectLength + bodyLength + 2);
            if (!appendFoldedField(searchable, subject, subjectLength, kind))
                return std::nullopt;
            searchable.append('~');
            if (!appendFoldedField(searchable, body, bodyLength, kind))
                return std::nullopt;
            searchable.append('~');
            searchable.squeeze();
            return TableRecord{name, CompactText::fromWindows1252(QByteArray(subject, subjectLength)),
                               CompactText::fromWindows1252(QByteArray(body, bodyLength)), std::move(searchable),
                               FileStamp()};
        };
        if (std::optional<TableRecord> ascii = fromBytes(FieldBytes::Ascii))
            return std::move(*ascii);
        if (!QByteArrayView(bytes).isValidUtf8())
            return std::move(*fromBytes(FieldBytes::Windows1252));
        // UTF-8: decoded as the reader decodes it, the fields taken in place.
        const QString text = decode8Bit(bytes);
        if (plainFieldEnds(QStringView(text), q1, q2))
            return fromTexts(name, text.mid(1, q1 - 1), text.mid(q1 + 4, q2 - q1 - 4));
    }
    const StoredRecord record = parseRecordFile(bytes, name);
    return fromTexts(name, record.subject, record.body);
}

FileStamp fileStampOf(const QString& path, qint64 nowMs)
{
    FileStamp stamp;
#if defined(Q_OS_LINUX) || defined(Q_OS_DARWIN)
    struct stat st
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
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
#else
    const QFileInfo info(path);
    if (!info.exists())
        return stamp;
    stamp.size = info.size();
    stamp.modifiedNs = info.lastModified().toMSecsSinceEpoch() * 1'000'000;
    stamp.changedNs = info.metadataChangeTime().toMSecsSinceEpoch() * 1'000'000;
#endif
    const qint64 newest = qMax(stamp.modifiedNs, stamp.changedNs);
    stamp.known = newest < nowMs * 1'000'000 - kStampMarginNs;
    return stamp;
}

namespace {

TableRecord readTableRecord(const QString& path, const QString& name, qint64 nowMs)
{
    // The stamp is taken before the bytes are read: a change made while they are read
    // gives a later stamp, so the file is read again next time.
    const FileStamp stamp = fileStampOf(path, nowMs);
    TableRecord record = tableRecordFromBytes(readWholeFile(path), name);
    record.stamp = stamp;
    return record;
}

} // namespace

void readAllRecords(const DataFolder& folder, RecordTable& table, const std::function<void(const QString&)>& topic,
                    qint64 nowMs)
{
    table.clear();
    const qint64 now = nowMs ? nowMs : QDateTime::currentMSecsSinceEpoch();
    const QStringList names = listFiles(folder.path(), FilePattern::records());
    int row = 0;
    for (const QString& name : names) {
        TableRecord record = readTableRecord(folder.filePath(name), name, now);
        const QString line = TopicLine(record.subject.text(), name);
        table.setRecord(row++, std::move(record));
        topic(line);
    }
    table.setSourceFolder(folder.path());
}

bool refreshRecords(const DataFolder& folder, RecordTable& table, QStringList& removedTopics, QStringList& addedTopics,
                    qint64 nowMs)
{
    if (table.sourceFolder().isEmpty() || table.sourceFolder() != folder.path())
        return false;
    try {
        const qint64 now = nowMs ? nowMs : QDateTime::currentMSecsSinceEpoch();
        const QStringList names = listFiles(folder.path(), FilePattern::records());
        if (names.size() > RecordTable::Capacity)
            return false;
        const int oldCount = table.count();
        QHash<QString, int> oldRows;
        oldRows.reserve(oldCount);
        for (int row = 0; row < oldCount; ++row)
            oldRows.insert(table.fileName(row), row);
        std::vector<char> kept(std::size_t(oldCount), 0);
        std::vector<TableRecord> rows;
        rows.reserve(std::size_t(names.size()));
        std::vector<int> readRows;
        for (const QString& name : names) {
            const QString path = folder.filePath(name);
            const auto old = oldRows.constFind(name);
            if (old != oldRows.cend() && !kept[std::size_t(*old)]) {
                const TableRecord& before = table.record(*old);
                if (before.stamp.known && fileStampOf(path, now) == before.stamp) {
                    kept[std::size_t(*old)] = 1;
                    rows.push_back(before);
                    continue;
                }
            }
            readRows.push_back(int(rows.size()));
            rows.push_back(readTableRecord(path, name, now));
        }
        QHash<QString, int> gone;
        for (int row = 0; row < oldCount; ++row) {
            if (!kept[std::size_t(row)])
                ++gone[TopicLine(table.subject(row), table.fileName(row))];
        }
        for (const int row : readRows) {
            const TableRecord& record = rows[std::size_t(row)];
            const QString line = TopicLine(record.subject.text(), record.fileName);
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
        table.replaceAll(std::move(rows));
        table.setSourceFolder(folder.path());
        return true;
    } catch (const RunError&) {
        removedTopics.clear();
        addedTopics.clear();
        return false;
    }
}

} // namespace quenlark
