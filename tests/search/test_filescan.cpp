// The Enter-key search's reading of the record files on worker threads: every answer is
// the one the plain way of reading and matching gives, taken in the order of the
// listing whatever the number of threads, and every file that is not plainly readable
// is left to the caller.
#include "base/DataFolder.h"
#include "base/FileListing.h"
#include "base/RunError.h"
#include "search/FolderSearch.h"
#include "store/FolderWatcher.h"
#include "store/RecordLoader.h"
#include "store/RecordTable.h"
#include "text/Text8Bit.h"
#include "search/RecordFileScan.h"
#include "search/SearchRule.h"
#include "store/ListedRecord.h"
#include "store/RecordFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <QDateTime>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#endif

using namespace quenlark;

namespace {

QString recordName(int i)
{
    return QStringLiteral("%1.ACC").arg(i, 11, 10, QLatin1Char('0'));
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Words with accents, special folds and both letter cases, some holding the terms.
QString randomText(QRandomGenerator& rng, int words)
{
    static const QStringList pieces = {
        QStringLiteral("Garden"), QStringLiteral("gärten"),   QStringLiteral("ſtraße"),
        QStringLiteral("kıwi"),   QStringLiteral("été"),      QStringLiteral("ÉTÉ"),
        QStringLiteral("plum"),   QStringLiteral("~quoted~"), QStringLiteral("€"),
        QStringLiteral("Łódź"),   QStringLiteral("\r\n"),     QStringLiteral("\U00010428"),
    };
    QString out;
    for (int i = 0; i < words; ++i)
        out += pieces.at(int(rng.bounded(int(pieces.size())))) + u' ';
    return out;
}

// The bytes of a record file: UTF-8 with a mark, UTF-8 without one, or Windows-1252
// where the text allows it.
QByteArray recordBytes(QRandomGenerator& rng, const QString& subject, const QString& body)
{
    const QString text = u'"' + subject + QStringLiteral("\"\r\n\"") + body + QStringLiteral("\"\r\n");
    QByteArray bytes;
    switch (rng.bounded(3)) {
    case 0:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case 1:
        if (encodeWindows1252(text, bytes))
            return bytes;
        break;
    default:
        break;
    }
    return text.toUtf8();
}

// What a search of the record files told, file by file in its order, and the error that
// ended it, if one did.
struct Outcome
{
    QStringList visits; // "name listed subject" or "name -"
    int error = 0;
    QString errorText;
};

Outcome searchFolder(const QString& folder, const SearchRule& rule, const RecordTable* table, qint64 nowMs,
                     const QSet<QString>* changedNames = nullptr)
{
    Outcome out;
    try {
        searchRecordFiles(
            folder, rule, table,
            [&](bool listed, const QString& subject, const QString& name) {
                out.visits.append(listed ? name + QStringLiteral(" listed ") + subject
                                         : name + QStringLiteral(" -"));
            },
            [] {}, nowMs, changedNames);
    } catch (const RunError& error) {
        out.error = error.number();
        out.errorText = error.description();
    }
    return out;
}

void compareOutcomes(const Outcome& fromTable, const Outcome& reread, const QString& what)
{
    QVERIFY2(fromTable.visits.size() == reread.visits.size(), qPrintable(what));
    for (qsizetype i = 0; i < reread.visits.size(); ++i)
        QVERIFY2(fromTable.visits.at(i) == reread.visits.at(i),
                 qPrintable(what + QStringLiteral(": ") + fromTable.visits.at(i) + QStringLiteral(" / ") +
                            reread.visits.at(i)));
    QVERIFY2(fromTable.error == reread.error && fromTable.errorText == reread.errorText, qPrintable(what));
}

// The same bytes with one ASCII letter changed: same size, same encoding.
QByteArray withOneLetterChanged(QRandomGenerator& rng, QByteArray bytes)
{
    for (int tries = 0; tries < 1000; ++tries) {
        const auto at = qsizetype(rng.bounded(int(bytes.size())));
        const char c = bytes.at(at);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            bytes[at] = c == 'g' ? 'x' : 'g'; // "garden" comes and goes
            return bytes;
        }
    }
    return bytes;
}

// Writes over a file in place (same inode) and, where the system allows, gives it back
// the modification time it had: only its status-change time tells the change.
void rewriteInPlaceKeepingTime(const QString& path, const QByteArray& bytes)
{
#ifdef Q_OS_UNIX
    struct stat before
    {
    };
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
#endif
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QCOMPARE(f.write(bytes), bytes.size());
    f.close();
#ifdef Q_OS_UNIX
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
#endif
}

} // namespace

class FileScanTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersFollowTheListing_data();
    void answersFollowTheListing();
    void stopsWhenLeftEarly();
    void tableAnswersAsRereading_data();
    void tableAnswersAsRereading();
    void onlyUnchangedFilesAnswerFromTheTable();
};

void FileScanTest::answersFollowTheListing_data()
{
    QTest::addColumn<int>("threads");
    QTest::newRow("one thread") << 1;
    QTest::newRow("two threads") << 2;
    QTest::newRow("three threads") << 3;
    QTest::newRow("as the machine has") << 0;
    QTest::newRow("none: all in the caller's thread") << -1;
}

void FileScanTest::answersFollowTheListing()
{
    QFETCH(int, threads);
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    QRandomGenerator rng(77);
    // Enough files for many hand-outs to the workers.
    for (int i = 0; i < 400; ++i)
        writeBytes(folder + recordName(i), recordBytes(rng, randomText(rng, 3), randomText(rng, 12)));
    // Files that only the general way reads: a single field, one over the size limit.
    writeBytes(folder + recordName(1000), "\"one field only\"\r\n");
    writeBytes(folder + QStringLiteral("other.acc"), "garden, plum\r\n");
    writeBytes(folder + recordName(1001), "\"" + QByteArray(int(kLargestRecordFile), 'a') + "\"\r\n\"\"\r\n");
    const QStringList names = listFiles(folder, FilePattern::records());
    QCOMPARE(names.size(), 403);
    // Changed after the listing: one gone, one now a folder, one now a pipe that no
    // one writes to (a blocking open would wait for ever).
    const QStringList changed = {names.at(7), names.at(150), names.at(399)};
    QVERIFY(QFile::remove(folder + changed.at(0)));
    QVERIFY(QFile::remove(folder + changed.at(1)));
    QVERIFY(QDir(folder).mkdir(changed.at(1)));
    QVERIFY(QFile::remove(folder + changed.at(2)));
#ifdef Q_OS_UNIX
    QCOMPARE(::mkfifo(QFile::encodeName(folder + changed.at(2)).constData(), 0600), 0);
#endif

    const std::pair<QString, QString> terms[] = {
        {QStringLiteral("GARDEN"), QString()},   // ASCII, often
        {QStringLiteral("STRASSE"), QString()},  // never: ß is no SS
        {QStringLiteral("straße"), QString()},   // a long s and an ß
        {QStringLiteral("Été kıWI"), QString()}, // accents and a dotless i
        {QStringLiteral("plum"), QStringLiteral("łÓDŹ")},
    };
    for (const auto& [first, second] : terms) {
        for (const bool andChosen : {false, true}) {
            const SearchRule rule(first, second, andChosen);
            RecordFileScan scan(folder, names, rule, threads);
            int listed = 0;
            int left = 0;
            QByteArray scratch;
            for (qsizetype i = 0; i < names.size(); ++i) {
                const RecordFileScan::Answer answer = scan.take(i, [] {});
                const QString& name = names.at(i);
                const QString what =
                    QStringLiteral("%1 [%2|%3] and=%4").arg(name, first, second).arg(andChosen);
                QFile file(folder + name);
                const bool plainFile = !changed.contains(name) && !name.startsWith(u"0000000100") &&
                                       name != u"other.acc" && file.open(QIODevice::ReadOnly);
                if (!plainFile) {
                    QVERIFY2(answer.kind == RecordFileScan::Answer::LeftToCaller, qPrintable(what));
                    ++left;
                    continue;
                }
                const StoredRecord read = parseRecordFile(file.readAll(), name);
                const bool expected = rule.matches(read.subject, read.body, scratch);
                QVERIFY2(answer.kind ==
                             (expected ? RecordFileScan::Answer::Listed : RecordFileScan::Answer::Unlisted),
                         qPrintable(what));
                if (expected) {
                    QVERIFY2(answer.storedSubject == read.subject, qPrintable(what));
                    ++listed;
                }
            }
            QCOMPARE(left, 6);
            if (first == u"STRASSE")
                QCOMPARE(listed, 0);
            else if (!andChosen)
                QVERIFY2(listed > 0, qPrintable(first));
        }
    }
}

void FileScanTest::stopsWhenLeftEarly()
{
    // A search ended by an error takes only the first answers; the workers must stop.
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    for (int i = 0; i < 300; ++i)
        writeBytes(folder + recordName(i), "\"garden " + QByteArray::number(i) + "\"\r\n\"\"\r\n");
    const QStringList names = listFiles(folder, FilePattern::records());
    const SearchRule rule(QStringLiteral("garden"), QString(), false);
    for (int threads : {-1, 1, 2, 4}) {
        RecordFileScan scan(folder, names, rule, threads);
        const RecordFileScan::Answer answer = scan.take(0, [] {});
        QCOMPARE(answer.kind, RecordFileScan::Answer::Listed);
        QCOMPARE(answer.storedSubject.left(7), QStringLiteral("garden "));
    }
}

void FileScanTest::tableAnswersAsRereading_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<bool>("settled");
    QTest::addColumn<bool>("watched");
    for (quint32 seed = 1; seed <= 6; ++seed) {
        // Searched long enough after the changes for their stamps to settle, or at once
        // (every stamp too fresh to tell a later change apart); and with the folder
        // watcher naming the changes since the table was read, as the program does.
        QTest::addRow("seed %u, settled", seed) << seed << true << false;
        QTest::addRow("seed %u, fresh", seed) << seed << false << false;
        QTest::addRow("seed %u, fresh, watched", seed) << seed << false << true;
    }
}

void FileScanTest::tableAnswersAsRereading()
{
    QFETCH(quint32, seed);
    QFETCH(bool, settled);
    QFETCH(bool, watched);
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    QRandomGenerator rng(seed);
    int next = 0;
    for (; next < 150; ++next)
        writeBytes(folder + recordName(next), recordBytes(rng, randomText(rng, 3), randomText(rng, 12)));
    // Other makers' names and shapes, which the table holds as the general reading reads them.
    writeBytes(folder + QStringLiteral("notes.acx"), "garden, plum\r\n");
    writeBytes(folder + QStringLiteral("copy (2).acc"), recordBytes(rng, QStringLiteral("plum"), QString()));

    // The watch begins just before the table is read, as at start.
    FolderWatcher watcher;
    if (watched) {
        watcher.watch(folder);
        if (!watcher.hasChangeNotification())
            QSKIP("this file system tells no changes");
        watcher.takeChangedNames();
    }
    // The table as the program reads it at start, its stamps settled.
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 10'000;
    RecordTable table;
    readAllRecords(DataFolder(folder), table, {}, later);
    QCOMPARE(table.count(), 152);

    // Changes made by others, none of them told to the table.
    for (int change = 0; change < 40; ++change) {
        const QStringList names = listFiles(folder, FilePattern::records());
        const QString name = names.at(qsizetype(rng.bounded(int(names.size()))));
        const QString path = folder + name;
        switch (rng.bounded(7)) {
        case 0: // a new record
            writeBytes(folder + recordName(1000 + next++),
                       recordBytes(rng, randomText(rng, 2), randomText(rng, 8)));
            break;
        case 1: { // the same size, in place, the modification time as it was
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            rewriteInPlaceKeepingTime(path, withOneLetterChanged(rng, f.readAll()));
            break;
        }
        case 2: // another text
            writeBytes(path, recordBytes(rng, randomText(rng, 3), randomText(rng, 5)));
            break;
        case 3:
            QVERIFY(QFile::remove(path));
            break;
        case 4: // renamed to a name never used
            QVERIFY(QFile::rename(path, folder + recordName(1000 + next++)));
            break;
        case 5: { // two files trade names
            const QString other = names.at(qsizetype(rng.bounded(int(names.size()))));
            if (other == name)
                break;
            QVERIFY(QFile::rename(path, folder + QStringLiteral("swap")));
            QVERIFY(QFile::rename(folder + other, path));
            QVERIFY(QFile::rename(folder + QStringLiteral("swap"), folder + other));
            break;
        }
        default: { // the same text in another encoding
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const StoredRecord record = parseListedRecord(f.readAll(), name);
            f.close();
            writeBytes(path, recordBytes(rng, record.subject, record.body));
            break;
        }
        }
    }

    const QStringList words = {
        QStringLiteral("garden"), QStringLiteral("GÄRTEN"), QStringLiteral("strasse"), QStringLiteral("été"),
        QStringLiteral("plum"),   QStringLiteral("łódź"),   QStringLiteral("xarden"),  QString(),
        QStringLiteral("n p")};
    for (int r = 0; r < 12; ++r) {
        const QString first = words.at(qsizetype(rng.bounded(int(words.size()))));
        QString second = words.at(qsizetype(rng.bounded(int(words.size()))));
        if (first.isEmpty() && second.isEmpty())
            second = QStringLiteral("garden");
        const bool andChosen = rng.bounded(2) == 1;
        const SearchRule rule(first, second, andChosen);
        const qint64 now = settled ? later : 0;
        const QString what = QStringLiteral("[%1|%2] and=%3").arg(first, second).arg(andChosen);
        std::optional<QSet<QString>> changed;
        if (watched) {
            changed = watcher.changedNamesSoFar();
            QVERIFY(changed && !changed->isEmpty());
        }
        compareOutcomes(searchFolder(folder, rule, &table, now, changed ? &*changed : nullptr),
                        searchFolder(folder, rule, nullptr, now), what);
        if (QTest::currentTestFailed())
            return;
    }
}

void FileScanTest::onlyUnchangedFilesAnswerFromTheTable()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    for (int i = 0; i < 3; ++i)
        writeBytes(folder + recordName(i), "\"plum " + QByteArray::number(i) + "\"\r\n\"\"\r\n");
    const qint64 later = QDateTime::currentMSecsSinceEpoch() + 10'000;
    RecordTable table;
    readAllRecords(DataFolder(folder), table, {}, later);
    QCOMPARE(table.count(), 3);
    // A row that says what its file does not (the stamp kept): only the table knows it.
    const int row = table.fileName(0) == recordName(1) ? 0 : table.fileName(1) == recordName(1) ? 1 : 2;
    std::vector<TableRecord> rows;
    for (int i = 0; i < table.count(); ++i)
        rows.push_back(table.takeRecord(i));
    const FileStamp stamp = rows[std::size_t(row)].stamp;
    rows[std::size_t(row)] = TableRecord::fromTexts(recordName(1), QStringLiteral("planted"), QString());
    rows[std::size_t(row)].stamp = stamp;
    table.replaceAll(std::move(rows));
    const SearchRule rule(QStringLiteral("planted"), QString(), false);
    const QStringList fromRow = {recordName(1) + QStringLiteral(" listed planted")};
    auto listed = [](const Outcome& outcome) {
        QStringList out;
        for (const QString& visit : outcome.visits) {
            if (!visit.endsWith(u" -"))
                out.append(visit);
        }
        return out;
    };
    QCOMPARE(listed(searchFolder(folder, rule, &table, later)), fromRow);
    QCOMPARE(searchFolder(folder, rule, &table, later).visits.size(), 3);
    QCOMPARE(listed(searchFolder(folder, rule, nullptr, later)), QStringList());
    // A stamp too fresh to tell a later change apart: the file is read.
    QCOMPARE(listed(searchFolder(folder, rule, &table, 0)), QStringList());
    // A table read from another folder is not asked.
    table.setSourceFolder(folder + QStringLiteral("other/"));
    QCOMPARE(listed(searchFolder(folder, rule, &table, later)), QStringList());
    table.setSourceFolder(folder);
    // The same bytes written again, in place: a change the status-change time tells.
    QFile f(folder + recordName(1));
    QVERIFY(f.open(QIODevice::ReadOnly));
    rewriteInPlaceKeepingTime(folder + recordName(1), f.readAll());
    QCOMPARE(listed(searchFolder(folder, rule, &table, later)), QStringList());
}

QTEST_GUILESS_MAIN(FileScanTest)
#include "test_filescan.moc"
