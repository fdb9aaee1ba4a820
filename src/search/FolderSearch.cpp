#include "search/FolderSearch.h"

#include "base/FileListing.h"
#include "base/Workers.h"
#include "search/RecordFileScan.h"
#include "search/SearchIndex.h"
#include "search/SearchRule.h"
#include "store/ListedRecord.h"
#include "store/RecordListing.h"
#include "store/RecordTable.h"

#include <QDateTime>
#include <QFile>

#include <thread>
#include <vector>

namespace quenlark {

void searchRecordFiles(const QString& folder, const SearchRule& rule, const RecordTable* table,
                       const VisitRecordFile& visit, const std::function<void()>& waiting, qint64 nowMs,
                       const QSet<QString>* changedNames)
{
    // The files to read are read and matched on other threads, from the first one
    // handed over on, and taken here in the order of the listing; what they leave is
    // read here the general way, in its turn.
    RecordFileScan scan(folder, rule);
    QStringList names;
    // For each listed file: the table row that answers for it, or -1 when it is read.
    std::vector<int> rowFor;
    std::vector<char> listedRows;
    std::vector<QString> subjects; // of the rows listed
    if (!table || table->count() == 0 || table->sourceFolder() != folder) {
        forEachListedFile(folder, FilePattern::records(), [&](const QString& name) {
            names.append(name);
            scan.add(name);
        });
        scan.finish();
    } else {
        const FolderStamps stamps(folder, nowMs ? nowMs : QDateTime::currentMSecsSinceEpoch());
        std::vector<FileStamp> found;
        // With the names changed since the table was read, a file not among them answers
        // from its row unlooked-at, as the refresh goes by them: the watcher has named
        // every change since.
        std::vector<char> vouched;
        KnownStamp known;
        RowsByName vouching(*table);
        if (changedNames) {
            vouched.assign(std::size_t(table->count()), 0);
            known = [&](const char* raw, QString& name, FileStamp& stamp) {
                QString decoded = QFile::decodeName(raw);
                const int row = vouching.rowOf(decoded);
                if (row < 0 || changedNames->contains(decoded))
                    return false;
                // A file with a second name elsewhere can change under that name unseen
                // by a watch on this folder: its stamp is always looked at.
                const FileStamp& before = table->record(row).stamp;
                if (before.size < 0 || before.links > 1)
                    return false;
                name = std::move(decoded);
                stamp = before;
                vouched[std::size_t(row)] = 1;
                return true;
            };
        }
        listRecordFiles(folder, stamps, names, found, true, known);
        rowFor.assign(std::size_t(names.size()), -1);
        RowsByName rows(*table);
        bool anyRow = false;
        for (qsizetype i = 0; i < names.size(); ++i) {
            const int row = rows.rowOf(names[i]);
            const FileStamp& now = found[std::size_t(i)];
            if (row >= 0 &&
                ((!vouched.empty() && vouched[std::size_t(row)]) ||
                 (now.known && table->record(row).stamp.known && table->record(row).stamp == now))) {
                rowFor[std::size_t(i)] = row;
                anyRow = true;
            } else {
                scan.add(names[i]);
            }
        }
        scan.finish(); // the workers read the rest while the rows are searched
        if (anyRow) {
            SearchIndex index;
            index.update(*table);
            listedRows = index.listedRows(rule);
            // The subjects of the rows listed are made on two threads, as the workers
            // make those of the files they read.
            const std::vector<int>& used = rowFor;
            subjects.resize(std::size_t(table->count()));
            parallelFor(qsizetype(used.size()), std::thread::hardware_concurrency() > 1 ? 2 : 1, 256,
                        [&](qsizetype from, qsizetype to, bool) {
                            for (qsizetype i = from; i < to; ++i) {
                                const int row = used[std::size_t(i)];
                                if (row >= 0 && listedRows[std::size_t(row)])
                                    subjects[std::size_t(row)] = table->subject(row);
                            }
                        });
        }
    }

    QByteArray scratch;
    QString subject;
    qsizetype nextRead = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        waiting();
        if (!rowFor.empty() && rowFor[std::size_t(i)] >= 0) {
            const int row = rowFor[std::size_t(i)];
            const bool listed = listedRows[std::size_t(row)] != 0;
            visit(listed, subjects[std::size_t(row)], name);
            continue;
        }
        RecordFileScan::Answer answer = scan.take(nextRead++, waiting);
        if (answer.kind != RecordFileScan::Answer::LeftToCaller) {
            visit(answer.kind == RecordFileScan::Answer::Listed, answer.storedSubject, name);
            continue;
        }
        const std::optional<QByteArray> read = readListedBytes(folder + name, name);
        if (!read)
            continue; // a sync tool's leftover, gone since the listing
        const QByteArray& bytes = *read;
        if (const std::optional<bool> listed = rule.matchesPlainFile(bytes, subject, scratch)) {
            visit(*listed, subject, name);
            continue;
        }
        const StoredRecord record = parseListedRecord(bytes, name);
        visit(rule.matches(record.subject, record.body, scratch), record.subject, name);
    }
}

} // namespace quenlark
