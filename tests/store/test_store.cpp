// Record files (format, quote rule, names), the record table, TopicLines and reading a
// whole folder.
#include "base/Clock.h"
#include "base/DataFolder.h"
#include "base/FileAccess.h"
#include "base/FileListing.h"
#include "base/RunError.h"
#include "text/Text8Bit.h"
#include "store/FolderWatcher.h"
#include "store/RecordFile.h"
#include "store/RecordLoader.h"
#include "store/RecordTable.h"
#include "text/TopicLine.h"

#include <QDir>
#include <QDateTime>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <map>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace quenlark;

// Qt Test slots for record files (bytes, quote rule, names), the row table, topic lines, and
// whole-folder readings and refreshes, each checked against a fresh reading. Each slot that has a
// _data twin runs once per row added in that twin.
class TestStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row pairs the texts handed to the writer with the exact bytes the writer must produce.
    void recordFileBytes_data();
    void recordFileBytes();
    void anyTypedTextRoundTrips_data();
    void anyTypedTextRoundTrips();
    void recordWithOneFieldFails();
    void recordNumbers();
    void longestRecordIsReadBackAndLongerNeverWritten();
    void flagRenameKeepsRecordNames_data();
    void flagRenameKeepsRecordNames();
    void newRecordNumberSkipsTakenNames();
    void topicLines();
    void tableCapacityAndEndMark();
    void readingStopsAtABadFileKeepingEarlierRows();
    void readingAMissingFolderFails();
    void tableFormKeepsTheReadersTexts_data();
    void tableFormKeepsTheReadersTexts();
    void foldedRowGivesBackWhatWasStored();
    void freshlyChangedFilesAreReadAgain();
    void refreshEqualsAFullReadingAfterRandomChanges();
    void refreshDeclinesWhatItCannotTrust();
    void namedRefreshLooksAtFilesWithASecondName();
    void topicOrderIsTheListOrder_data();
    void topicOrderIsTheListOrder();
    void oneScanListingListsWhatListFilesLists();
    void refreshAndFullReadingAgreeOnFilesThatAreNoRecords_data();
    void refreshAndFullReadingAgreeOnFilesThatAreNoRecords();
};

static const QDateTime kMoment(QDate(2008, 9, 13), QTime(23, 1, 55));

void TestStore::recordFileBytes_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("two lines") << QStringLiteral("Car") << QStringLiteral("Blue\r\nFast")
                               << QByteArray("\"Car\"\r\n\"Blue\r\nFast\"\r\n");
    // The tilde swap applies in both fields, while the CRLFs inside the body stay as they are
    // inside its quotes.
    QTest::newRow("double quotes stored as tildes")
        << QStringLiteral("say \"hi\"") << QStringLiteral("a \"b\"\r\nc\r\nd")
        << QByteArray("\"say ~hi~\"\r\n\"a ~b~\r\nc\r\nd\"\r\n");
    QTest::newRow("empty body") << QStringLiteral("S") << QString() << QByteArray("\"S\"\r\n\"\"\r\n");
    // Every character of these texts has a place in Windows-1252, so each is written as a single
    // byte with no mark in front.
    QTest::newRow("windows-1252") << QStringLiteral("café €") << QStringLiteral("x")
                                  << QByteArray("\"caf\xE9 \x80\"\r\n\"x\"\r\n");
}

void TestStore::recordFileBytes()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QByteArray, bytes);
    QCOMPARE(quenlark::recordFileBytes(subject, body), bytes);
    // The writer's bytes must match exactly. The parser then gives each field in stored form
    // (double quotes as tildes), and toShownText turns the subject back into the typed text.
    const StoredRecord back = parseRecordFile(bytes, QStringLiteral("x.ACC"));
    QCOMPARE(back.subject, toStoredText(subject));
    QCOMPARE(back.body, toStoredText(body));
    QCOMPARE(toShownText(back.subject), subject);
}

void TestStore::anyTypedTextRoundTrips_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::newRow("commas and blanks") << QStringLiteral("  a, b  ") << QStringLiteral(" , \r\n ,");
    // Neither text fits Windows-1252, so the writer must pick another coding for the round trip to
    // hold.
    QTest::newRow("outside the code page") << QStringLiteral("日本 😀") << QStringLiteral("Ελληνικά\r\nß ﬁ");
    // Texts whose Windows-1252 bytes also form valid UTF-8. They must still come back as the
    // two-character pairs that were typed.
    QTest::newRow("looks like utf-8") << QStringLiteral("Ã©") << QStringLiteral("Ã©Ã");
    QTest::newRow("long body") << QStringLiteral("x") << QString(30000, u'y');
}

void TestStore::anyTypedTextRoundTrips()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/r.ACC");
    // The round trip goes through a real file. readRecordFile must give back exactly the typed
    // texts for every row, blanks and commas included.
    writeRecordFile(path, subject, body);
    const StoredRecord back = readRecordFile(path);
    QCOMPARE(back.subject, subject);
    QCOMPARE(back.body, body);
}

void TestStore::recordWithOneFieldFails()
{
    try {
        // The file ends after the subject. The parser throws RunError 62 and names the file; it
        // does not hand back an empty body.
        parseRecordFile("\"only a subject\"\r\n", QStringLiteral("09132301855.ACC"));
        QFAIL("a file with one field must fail");
    } catch (const RunError& e) {
        QCOMPARE(e.number(), 62);
        QVERIFY(e.description().contains(QStringLiteral("09132301855.ACC")));
    }
}

void TestStore::recordNumbers()
{
    // The name is the month, day, hour and minute, then the year's last digit, then the second,
    // then ".AC" and the flag letter. Worked: kMoment gives 09 13 23 01 8 55, and the second call
    // gives 01 02 03 04 6 05.
    QCOMPARE(recordNumberAt(kMoment, u'P'), QStringLiteral("09132301855.ACP"));
    QCOMPARE(recordNumberAt(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), u'C'),
             QStringLiteral("01020304605.ACC"));
    QCOMPARE(renamedForFlag(QStringLiteral("09132301855.ACP"), u'C'), QStringLiteral("09132301855.ACC"));
    // Only an upper-case P in the last place marks a flagged name. Lower-case p and C do not.
    QVERIFY(isFlaggedName(QStringLiteral("09132301855.ACP")));
    QVERIFY(!isFlaggedName(QStringLiteral("09132301855.ACp")));
    QVERIFY(!isFlaggedName(QStringLiteral("09132301855.ACC")));
}

void TestStore::longestRecordIsReadBackAndLongerNeverWritten()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/09132301855.ACC");
    // The boxes full of characters of three UTF-8 bytes: the longest file the program
    // writes, and it reads back.
    const QString subject(int(kLongestSubject), QChar(0x4E2D));
    const QString body(int(kLongestBody), QChar(0x4E2D));
    writeRecordFile(path, subject, body);
    // Boxes filled to their limit write exactly kLargestRecordFile bytes. So every file the writer
    // can make is one the reader accepts.
    QCOMPARE(QFileInfo(path).size(), kLargestRecordFile);
    const StoredRecord back = readRecordFile(path);
    QCOMPARE(back.subject, subject);
    QCOMPARE(back.body, body);

    // One character more is refused, and the file on disk stays as it was.
    try {
        // One more three-byte character takes the file past kLargestRecordFile. The writer throws
        // PathFileAccessError and names the file in its description.
        writeRecordFile(path, subject, body + QChar(0x4E2D));
        QFAIL("a record longer than any the program reads was written");
    } catch (const RunError& e) {
        QCOMPARE(e.number(), int(RunError::PathFileAccessError));
        QVERIFY2(e.description().contains(QStringLiteral("09132301855.ACC")), qPrintable(e.description()));
    }
    // The refused write leaves the earlier file at its full size, with no other file beside it,
    // hidden ones included.
    QCOMPARE(QFileInfo(path).size(), kLargestRecordFile);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestStore::flagRenameKeepsRecordNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("flagged");
    QTest::addColumn<QString>("renamed");
    QTest::newRow("own name flagged") << "09132301855.ACC" << true << "09132301855.ACP";
    QTest::newRow("own name unflagged") << "09132301855.ACP" << false << "09132301855.ACC";
    QTest::newRow("own name unchanged") << "09132301855.ACC" << false << "09132301855.ACC";
    // In a sync tool's conflict copy, the long middle part is kept. Only the flag letter at the
    // very end can change.
    QTest::newRow("conflict copy kept") << "12010101922.sync-conflict-20261213-053513-N3ZFUHG.ACC" << false
                                        << "12010101922.sync-conflict-20261213-053513-N3ZFUHG.ACC";
    QTest::newRow("conflict copy flagged") << "12010101922.sync-conflict-20261213-053513-N3ZFUHG.ACC" << true
                                           << "12010101922.sync-conflict-20261213-053513-N3ZFUHG.ACP";
    // "ACCX" has no C or P in its last place. Flagging appends a P, and unflagging leaves the name
    // as it is.
    QTest::newRow("no flag letter kept") << "0505050505X.ACCX" << false << "0505050505X.ACCX";
    QTest::newRow("no flag letter flagged") << "0505050505X.ACCX" << true << "0505050505X.ACCXP";
    // A short lower-case extension also gains an appended P when flagged, and the name still
    // counts as a record name.
    QTest::newRow("short extension stays a record") << "a.ac" << true << "a.acP";
    // A lower-case p does not flag the name, so unflagging has nothing to change.
    QTest::newRow("lower-case p is not flagged") << "09132301855.acp" << false << "09132301855.acp";
}

void TestStore::flagRenameKeepsRecordNames()
{
    QFETCH(QString, name);
    QFETCH(bool, flagged);
    QFETCH(QString, renamed);
    // For every row, the rename gives the expected name. isFlaggedName of that name matches the
    // flag, and isBareRecordName still accepts it.
    QCOMPARE(renamedForFlag(name, flagLetter(flagged)), renamed);
    QCOMPARE(isFlaggedName(renamed), flagged);
    QVERIFY(isBareRecordName(renamed));
}

void TestStore::newRecordNumberSkipsTakenNames()
{
    QTemporaryDir dir;
    const DataFolder folder(dir.path());
    const FixedClock clock(kMoment);
    // In an empty folder, the first candidate (the clock's own second) is free.
    QCOMPARE(NewRecordNumber(clock, folder, u'C'), QStringLiteral("09132301855.ACC"));
    // Taken with the other flag letter, or in lower case: the next free second.
    QFile(folder.filePath(QStringLiteral("09132301855.ACP"))).open(QIODevice::WriteOnly);
    QFile(folder.filePath(QStringLiteral("09132301856.acc"))).open(QIODevice::WriteOnly);
    // Second 55 is taken as .ACP and second 56 in lower case. Both count as taken, so the check
    // ignores the flag letter and letter case, and 57 is the first free second.
    QCOMPARE(NewRecordNumber(clock, folder, u'C'), QStringLiteral("09132301857.ACC"));
    // Ten years later at the same second the name repeats; it is still not reused.
    const FixedClock decade(kMoment.addYears(10));
    // Ten years on, the year digit is 8 again, so the names start from 55 again. Seconds 55 and 56
    // are still taken, which gives 57 with the P letter.
    QCOMPARE(NewRecordNumber(decade, folder, u'P'), QStringLiteral("09132301857.ACP"));
    // The seconds roll over into the next minute in the same 15-character form.
    const FixedClock late(QDateTime(QDate(2008, 9, 13), QTime(23, 1, 59)));
    QFile(folder.filePath(QStringLiteral("09132301859.ACC"))).open(QIODevice::WriteOnly);
    // With second 59 taken, the next second is minute 02, second 00, giving 02 8 00 after 23.
    QCOMPARE(NewRecordNumber(late, folder, u'C'), QStringLiteral("09132302800.ACC"));
}

void TestStore::topicLines()
{
    // TopicLine turns tildes back into double quotes, then appends 101 spaces and "- Record : "
    // with the file name.
    const QString line = TopicLine(QStringLiteral("say ~hi~"), QStringLiteral("09132301855.ACP"));
    QCOMPARE(line, QStringLiteral("say \"hi\"") + QString(101, u' ') +
                       QStringLiteral("- Record : 09132301855.ACP"));
    // fileNameOfTopic recovers the name from the end of a built line.
    QCOMPARE(fileNameOfTopic(line), QStringLiteral("09132301855.ACP"));
    QCOMPARE(TopicLine(QString(), QStringLiteral("1.ACC")),
             QString(101, u' ') + QStringLiteral("- Record : 1.ACC"));
    // Worked: 50 subject characters + 101 spaces + 11 for "- Record : " + 15 for the name = 177.
    QCOMPARE(TopicLine(QString(50, u'x'), QStringLiteral("09132301855.ACP")).size(), 177);
}

void TestStore::tableCapacityAndEndMark()
{
    RecordTable table;
    QCOMPARE(table.count(), 0);
    table.setRow(0, QStringLiteral("a.ACC"), QStringLiteral("s"), QStringLiteral("b"));
    table.setRow(1, QStringLiteral("b.ACC"), QStringLiteral("s"), QStringLiteral("b"));
    QCOMPARE(table.count(), 2);
    // Past the last row, fileName is empty. That empty name is the end mark count stops at.
    QVERIFY(table.fileName(2).isEmpty());
    // Filling the last row leaves count at 2, because row 2 is still empty and ends the records
    // first.
    table.setRow(RecordTable::Capacity - 1, QStringLiteral("z.ACC"), QString(), QString());
    QCOMPARE(table.count(), 2); // a gap: the first empty name still ends the records
    try {
        // Capacity is one past the last row. Setting it throws RunError 9, whose description names
        // 32000.
        table.setRow(RecordTable::Capacity, QStringLiteral("over.ACC"), QString(), QString());
        QFAIL("a row past the last one must fail");
    } catch (const RunError& e) {
        QCOMPARE(e.number(), 9);
        QVERIFY(e.description().contains(QStringLiteral("32000")));
    }
    // clear empties every row, so the texts of row 0 read empty too.
    table.clear();
    QCOMPARE(table.count(), 0);
    QVERIFY(table.subject(0).isEmpty());
}

void TestStore::readingStopsAtABadFileKeepingEarlierRows()
{
    QTemporaryDir dir;
    const DataFolder folder(dir.path());
    // Five well-formed records, numbered 00000000000 to 00000000004.
    for (int i = 0; i < 5; ++i)
        writeRecordFile(folder.filePath(QStringLiteral("0000000000%1.ACC").arg(i)),
                        QStringLiteral("s%1").arg(i), QStringLiteral("b"));
    // A record file of the program's own making (a sync tool's leftover under another
    // name is listed with what it holds instead: tests/sync).
    QFile bad(folder.filePath(QStringLiteral("00000000099.ACC")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("\"one field\"\r\n");
    bad.close();
    // note.txt has no record name, so it must never become a row.
    QFile(folder.filePath(QStringLiteral("note.txt"))).open(QIODevice::WriteOnly);

    RecordTable table;
    table.setRow(0, QStringLiteral("old.ACC"), QStringLiteral("old"), QString());
    QStringList topics;
    try {
        // Called with no time argument, so the reader's own rule for recent files applies.
        readAllRecords(folder, table, [&](const QString& t) { topics << t; });
        QFAIL("the bad file must end the reading");
    } catch (const RunError& e) {
        QCOMPARE(e.number(), 62);
    }
    // Whatever the listing order, every row read before the bad file is kept and listed.
    QVERIFY(table.count() < 6);
    // There is one topic line per row, in row order, each built from that row's subject and file
    // name.
    QCOMPARE(topics.size(), table.count());
    for (int row = 0; row < table.count(); ++row) {
        QVERIFY(table.fileName(row).endsWith(QStringLiteral(".ACC")));
        QCOMPARE(topics[row], TopicLine(table.subject(row), table.fileName(row)));
    }
}

void TestStore::readingAMissingFolderFails()
{
    QTemporaryDir dir;
    const DataFolder folder(dir.path() + QStringLiteral("/gone"));
    RecordTable table;
    // A folder that does not exist throws, rather than leaving an empty table.
    QVERIFY_THROWS_EXCEPTION(RunError, readAllRecords(folder, table, [](const QString&) {}));
}

namespace {

// Every cell of two tables, row by row, and the folded copy of each row against a
// fresh fold of its texts.
void compareTables(const RecordTable& got, const RecordTable& want)
{
    // Counts are checked first, so the loop below only indexes rows that both tables hold.
    QCOMPARE(got.count(), want.count());
    for (int row = 0; row < want.count(); ++row) {
        QCOMPARE(got.fileName(row), want.fileName(row));
        QCOMPARE(got.subject(row), want.subject(row));
        QCOMPARE(got.body(row), want.body(row));
        // The folded copy is compared between tables and against searchableOf recomputed from the
        // texts. A stale folded copy shared by both tables is therefore still caught.
        QCOMPARE(got.searchable(row).toByteArray(), want.searchable(row).toByteArray());
        QCOMPARE(got.searchable(row).toByteArray(), searchableOf(want.subject(row), want.body(row)));
    }
    // Up to three rows after the last must have empty names, so a table that shrank left no old
    // rows behind. The loop stops at Capacity.
    for (int row = want.count(); row < RecordTable::Capacity && row < want.count() + 3; ++row)
        QVERIFY(got.fileName(row).isEmpty());
}

void setModified(const QString& path, qint64 msSinceEpoch)
{
    // The file is opened first, because setFileTime acts on an open file.
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(QDateTime::fromMSecsSinceEpoch(msSinceEpoch), QFileDevice::FileModificationTime));
}

// Record bytes in the encodings record files come in.
QByteArray randomRecordBytes(QRandomGenerator& rng, int size)
{
    // The words mix ASCII, Windows-1252 letters, characters outside that code page, curly quotes,
    // tilde quotes, a case pair with sharp s, and a CRLF inside a word.
    static const QStringList words = {QStringLiteral("tea"),
                                      QStringLiteral("Café"),
                                      QStringLiteral("naïve"),
                                      QStringLiteral("€5"),
                                      QStringLiteral("\u201Cquoted\u201D"),
                                      QStringLiteral("~x~"),
                                      QStringLiteral("STRASSE"),
                                      QStringLiteral("straße"),
                                      QStringLiteral("Ωmega"),
                                      QStringLiteral("😀"),
                                      QStringLiteral("line\r\nbreak")};
    // Whole words are added, each with a blank, until n characters are reached. The text can
    // overshoot n, and n of 0 gives an empty text.
    auto text = [&](int n) {
        QString t;
        while (t.size() < n)
            t += words[rng.bounded(int(words.size()))] + u' ';
        return t;
    };
    const QString subject = text(3 + rng.bounded(20));
    const QString body = text(size);
    // One of four byte forms is chosen with equal chance.
    switch (rng.bounded(4)) {
    case 0:
        return quenlark::recordFileBytes(subject, body); // Windows-1252 or UTF-8 with a mark
    case 1:
        // Quoted fields in UTF-8, with no mark in front.
        return "\"" + toStoredText(subject).toUtf8() + "\"\r\n\"" + toStoredText(body).toUtf8() + "\"\r\n";
    case 2:
        // An unquoted subject behind two blanks, then a comma, then a quoted body with no line end
        // after it.
        return "  " + toStoredText(subject).toUtf8() + " ,\"" + toStoredText(body).toUtf8() + "\"";
    default:
        // toLatin1 turns characters outside Latin-1 into question marks. The body is replaced by
        // "plain" and the size, so it stays ASCII.
        return "\"" + toStoredText(subject).toLatin1() + "\"\r\n\"plain " + QByteArray::number(size) +
               "\"\r\n";
    }
}

} // namespace

void TestStore::tableFormKeepsTheReadersTexts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain ascii") << QByteArray("\"Car\"\r\n\"Blue ~x~\r\nFast\"\r\n");
    QTest::newRow("windows-1252") << QByteArray("\"caf\xE9 \x80\"\r\n\"na\xEFve \x93q\x94\"\r\n");
    // These bytes have no character in Windows-1252. The fast path must decode them exactly as the
    // parser does.
    QTest::newRow("undefined 1252 bytes") << QByteArray("\"\x81\x8D\"\r\n\"\x8F\x90\x9D\"\r\n");
    QTest::newRow("utf-8") << QByteArray("\"Caf\xC3\xA9\"\r\n\"\xCE\xA9 \xF0\x9F\x98\x80\"\r\n");
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF\"Caf\xC3\xA9\"\r\n\"x\"\r\n");
    // The bytes after the body's closing quote belong to no field, yet their coding differs from
    // the fields' own.
    QTest::newRow("ascii fields, utf-8 after") << QByteArray("\"a\"\r\n\"b\"\r\nextra \xC3\xA9");
    QTest::newRow("ascii fields, 1252 after") << QByteArray("\"a\"\r\n\"b\"\r\nextra \xE9");
    // Fields with no quotes, split at the comma, with blanks around them.
    QTest::newRow("unquoted fields") << QByteArray("  Subject , body text\r\n");
    QTest::newRow("body without closing quote") << QByteArray("\"S\"\r\n\"open body");
    QTest::newRow("LF only") << QByteArray("\"S\"\n\"B\"\n");
    QTest::newRow("empty fields") << QByteArray("\"\"\r\n\"\"\r\n");
    // C1 control characters written as two-byte UTF-8.
    QTest::newRow("C1 control in utf-8") << QByteArray("\"\xC2\x80\"\r\n\"\xC2\x9F\"\r\n");
}

void TestStore::tableFormKeepsTheReadersTexts()
{
    QFETCH(QByteArray, bytes);
    // The general parser is the reference. The fast path from raw bytes must give its texts, and a
    // folded copy equal to searchableOf of them.
    const StoredRecord reader = parseRecordFile(bytes, QStringLiteral("x.ACC"));
    const TableRecord record = tableRecordFromBytes(bytes, QStringLiteral("x.ACC"));
    QCOMPARE(record.subject(), reader.subject);
    QCOMPARE(record.body(), reader.body);
    QCOMPARE(record.searchable, searchableOf(reader.subject, reader.body));
}

void TestStore::foldedRowGivesBackWhatWasStored()
{
    // Units that fold to themselves, to their upper case, to a letter whose lower case
    // is another (micro sign, long s, dotless i, final sigma, Kelvin sign), the tilde,
    // surrogate pairs and lone surrogates, C1 controls and NUL.
    QRandomGenerator rng(7);
    // The pool includes lone high and low surrogates, pairs that happen to meet, and NUL. None of
    // these may be lost or changed by folding.
    const QList<char16_t> pool = {u'a',   u'Z',   u'~',   u'"',   u'\r',  u'\n',  0xE9,   0xC9,
                                  0xDF,   0xFF,   0xB5,   0x17F,  0x131,  0x3C2,  0x3A3,  0x212A,
                                  0x80,   0x81,   0x9D,   0x20AC, 0x2019, 0x0152, 0x0153, 0x03A9,
                                  0xD801, 0xDC28, 0xDC00, 0xD83D, 0xDE00, 0xFFFD, 0};
    for (int i = 0; i < 2000; ++i) {
        QString subject, body;
        for (QString* text : {&subject, &body}) {
            // Every tenth round uses texts of up to 299 units; the others use up to 29.
            const int n = rng.bounded(i % 10 == 0 ? 300 : 30);
            for (int k = 0; k < n; ++k)
                *text += QChar(pool[rng.bounded(int(pool.size()))]);
        }
        // fromTexts must keep both texts unit for unit, lone surrogates included, and fold them
        // exactly as searchableOf does.
        const TableRecord record = TableRecord::fromTexts(QStringLiteral("x.ACC"), subject, body);
        QCOMPARE(record.subject(), subject);
        QCOMPARE(record.body(), body);
        QCOMPARE(record.searchable, searchableOf(subject, body));
    }
    // Straight from bytes: every byte value, read as Windows-1252.
    QByteArray all;
    // Bytes 1 to 255 with the double quote left out. NUL is skipped too, since b starts at 1.
    for (int b = 1; b < 256; ++b)
        if (b != '"')
            all.append(char(b));
    TableRecord record;
    // With the Ascii coding, fromCodedFields returns false, because the subject holds bytes above
    // 0x7F.
    QVERIFY(
        !TableRecord::fromCodedFields(record, QStringLiteral("x.ACC"), all, "b", TableRecord::Coding::Ascii));
    // With the Windows1252 coding every byte is accepted. The body is the same bytes from index
    // 100 on.
    QVERIFY(TableRecord::fromCodedFields(record, QStringLiteral("x.ACC"), all, all.mid(100),
                                         TableRecord::Coding::Windows1252));
    QCOMPARE(record.subject(), decodeWindows1252(all));
    QCOMPARE(record.body(), decodeWindows1252(all.mid(100)));
    QCOMPARE(record.searchable, searchableOf(decodeWindows1252(all), decodeWindows1252(all.mid(100))));
}

void TestStore::freshlyChangedFilesAreReadAgain()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/01010101010.ACC");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\"a\"\r\n\"b\"\r\n");
    f.close();
    // The time is taken right after the write, so the file's stamp falls in the same moment.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Just written: a change within the same tick could not be told apart.
    QVERIFY(!fileStampOf(path, now).known);
    // With "now" an hour ahead, the stamp is known. Its size is the 10 bytes written: 3 + 2 + 3 +
    // 2.
    const FileStamp later = fileStampOf(path, now + 3600 * 1000);
    QVERIFY(later.known);
    QCOMPARE(later.size, qint64(10));
    // A file that does not exist gives a stamp that is not known, whatever "now" is.
    QVERIFY(!fileStampOf(dir.path() + QStringLiteral("/missing.ACC"), now + 3600 * 1000).known);
}

void TestStore::refreshEqualsAFullReadingAfterRandomChanges()
{
    QTemporaryDir dir;
    const DataFolder folder(dir.path());
    QRandomGenerator rng(20261212);
    // Every change is stamped with a time of its own long past, so that a refresh told
    // that "now" is an hour ahead trusts the stamps (the program's own rule, two
    // seconds, is checked above).
    qint64 past = QDateTime::currentMSecsSinceEpoch() - 100LL * 24 * 3600 * 1000;
    const qint64 ahead = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    int nextName = 0;
    auto newName = [&] {
        // Names are 97 seconds apart from a fixed start, so no two repeat in this run. About one
        // in three carries the P flag.
        const QDateTime t = QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(97LL * nextName++);
        return recordNumberAt(t, rng.bounded(3) == 0 ? u'P' : u'C');
    };
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(folder.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
        f.close();
        // The time is set after the file is closed, so the write itself cannot move it.
        setModified(folder.filePath(name), past += 1000);
    };
    for (int i = 0; i < 120; ++i)
        write(newName(), randomRecordBytes(rng, rng.bounded(300)));

    // A real folder watcher names the changed files on most rounds, as in the program;
    // it starts naming before the first reading.
    FolderWatcher watcher;
    // Watching starts before the first reading. Taking the names at once drops those gathered so
    // far, so round one sees only its own changes.
    watcher.watch(dir.path());
    watcher.takeChangedNames();
    RecordTable table;
    // Topic lines are kept as counts, since two rows can give the same line.
    std::map<QString, int> topics;
    readAllRecords(
        folder, table, [&](const QString& line) { ++topics[line]; }, ahead);

    int namedRounds = 0;
    for (int round = 0; round < 60; ++round) {
        // Names are listed once per round. A later change in the same round may already have
        // removed or renamed a pick, hence the check below.
        const QStringList names = QDir(dir.path()).entryList(QDir::Files);
        const int changes = 1 + rng.bounded(6);
        for (int c = 0; c < changes; ++c) {
            const QString name = names[rng.bounded(int(names.size()))];
            if (!QFile::exists(folder.filePath(name)))
                continue;
            switch (rng.bounded(7)) {
            // A new record is added; the picked name plays no part in this case.
            case 0: // a new record
                write(newName(), randomRecordBytes(rng, rng.bounded(300)));
                break;
            case 1: // deleted
                QVERIFY(QFile::remove(folder.filePath(name)));
                break;
            case 2: { // the flag changed: a new name, the old one gone
                // This is skipped when the flipped name exists, so a rename never overwrites
                // another record.
                const QString flipped = renamedForFlag(name, isFlaggedName(name) ? u'C' : u'P');
                if (QFile::exists(folder.filePath(flipped)))
                    break;
                QVERIFY(QFile::rename(folder.filePath(name), folder.filePath(flipped)));
                break;
            }
            case 3: { // changed in place, same size, time set back to what it was
                QFile f(folder.filePath(name));
                const qint64 was = QFileInfo(f).lastModified().toMSecsSinceEpoch();
                QVERIFY(f.open(QIODevice::ReadWrite));
                QByteArray bytes = f.readAll();
                // Up to three letters among bytes 1 to 3 are raised by one. Only 'a' to 'y' are
                // touched, so they stay letters. The size is kept and the old time is set back
                // below.
                for (qsizetype k = 1; k < bytes.size() && k < 4; ++k)
                    if (bytes[k] >= 'a' && bytes[k] <= 'y')
                        bytes[k] = char(bytes[k] + 1);
                f.seek(0);
                f.write(bytes);
                f.close();
                setModified(folder.filePath(name), was);
                break;
            }
            case 4: // rewritten whole by another program (a new file under the name)
                // A whole new file under the same name, then a fresh old time.
                writeWholeFile(folder.filePath(name), randomRecordBytes(rng, rng.bounded(300)));
                setModified(folder.filePath(name), past += 1000);
                break;
            case 5: // rewritten with another subject, same body
                // Written through write, so the file gets a fresh old time as well.
                write(name, "\"Changed " + QByteArray::number(round) + "\"\r\n\"body\"\r\n");
                break;
            default: // touched only
                // Only the time moves; the bytes stay the same.
                setModified(folder.filePath(name), past += 1000);
                break;
            }
        }
        // Stamps taken by a refresh must differ from the next round's changes: a tick
        // of the file system's clock passes between them.
        QThread::msleep(15);
        QStringList removed, added;
        // Rounds 4, 9, 14 and so on pass 0 instead of ahead, leaving the refresh to its own clock.
        const bool trustAll = round % 5 != 4; // now and then the program's own clock
        const std::optional<QSet<QString>> named = watcher.takeChangedNames();
        // Names are used only when the watcher gave a set, and never on rounds 2, 5, 8 and so on.
        // Those rounds fall back on stamps.
        const bool useNames = named && round % 3 != 2;
        namedRounds += useNames ? 1 : 0;
        // Every file here is a readable record, so every refresh must accept the work and return
        // true.
        QVERIFY(refreshRecords(folder, table, removed, added, trustAll ? ahead : 0,
                               useNames ? &*named : nullptr));
        // Each removed line must be present in the running count. Lines that reach zero are
        // erased, so the map can equal the fresh reading's map.
        for (const QString& line : removed) {
            QVERIFY2(topics[line] > 0, qPrintable(line));
            if (--topics[line] == 0)
                topics.erase(line);
        }
        for (const QString& line : added)
            ++topics[line];

        RecordTable fresh;
        std::map<QString, int> freshTopics;
        readAllRecords(
            folder, fresh, [&](const QString& line) { ++freshTopics[line]; }, ahead);
        // compareTables only returns from itself on a failed check. currentTestFailed stops the
        // round so later checks do not pile up.
        compareTables(table, fresh);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(topics == freshTopics);

        // The list order the table kept in step through the refreshes is the order a
        // fresh sort of the fresh reading's entries gives, for all rows and for a
        // random choice of them.
        QStringList sorted;
        for (const auto& [line, times] : freshTopics) {
            for (int k = 0; k < times; ++k)
                sorted.append(line);
        }
        // Lines are compared without regard to case first. Ties are broken by a case-sensitive
        // comparison, so lines differing only in case still get a fixed order.
        std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
            const int c = a.compare(b, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a < b;
        });
        QCOMPARE(table.topicLines().toList(), sorted);
        // One flag per row, 0 or 1, picked at random.
        std::vector<char> chosen(std::size_t(table.count()));
        QStringList chosenLines;
        for (int row = 0; row < table.count(); ++row) {
            chosen[std::size_t(row)] = char(rng.bounded(2));
            if (chosen[std::size_t(row)])
                chosenLines.append(TopicLine(fresh.subject(row), fresh.fileName(row)));
        }
        std::sort(chosenLines.begin(), chosenLines.end(),
                  [&](const QString& a, const QString& b) { return sorted.indexOf(a) < sorted.indexOf(b); });
        // topicLines with a mask must give only the chosen rows' lines, still in list order.
        QCOMPARE(table.topicLines(&chosen).toList(), chosenLines);
    }
    // With notifications, 40 of the 60 rounds may use names (round % 3 != 2). At least 30 of them
    // must actually have received a set.
    if (watcher.hasChangeNotification())
        QVERIFY(namedRounds >= 30);
}

// A watch on the data folder does not see a record changed through a second name (a
// hard link) in another folder: a refresh told the changed names still looks at it.
void TestStore::namedRefreshLooksAtFilesWithASecondName()
{
#ifndef Q_OS_LINUX
    QSKIP("hard links and the native watch are tested on Linux");
#else
    QTemporaryDir dir, elsewhere;
    const DataFolder folder(dir.path());
    const QString record = folder.filePath(QStringLiteral("01010101010.ACC"));
    const QString other = elsewhere.filePath(QStringLiteral("copy.ACC"));
    // The subject field "before" in quotes is 8 bytes.
    writeWholeFile(record, "\"before\"\r\n\"body\"\r\n");
    writeWholeFile(folder.filePath(QStringLiteral("02020202020.ACC")), "\"plain\"\r\n\"body\"\r\n");
    // ::link gives the record a second name in another folder. It fails when the two folders are
    // on different file systems.
    if (::link(QFile::encodeName(record).constData(), QFile::encodeName(other).constData()) != 0)
        QSKIP("the temporary folders are on different file systems");
    FolderWatcher watcher;
    watcher.watch(dir.path());
    if (!watcher.hasChangeNotification())
        QSKIP("this folder's file system gives no change notification");
    // Names from the setup writes are dropped.
    watcher.takeChangedNames();
    const qint64 ahead = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    RecordTable table;
    // An empty callback: the topic lines are not needed here.
    readAllRecords(folder, table, {}, ahead);
    // Changed in place through the other name, same size.
    QFile through(other);
    QVERIFY(through.open(QIODevice::ReadWrite));
    // Overwrites the first 8 bytes with a quoted field of the same length, so the file's size does
    // not change.
    QVERIFY(through.write("\"AFTER!\"") == 8);
    through.close();
    const std::optional<QSet<QString>> named = watcher.takeChangedNames();
    QVERIFY(named);
    // A set is given, but it is empty: the change went through a name outside the watched folder.
    QVERIFY(named->isEmpty()); // the watch did not see it
    QStringList removed, added;
    // Even with an empty set of names, the refresh must still notice the new content.
    QVERIFY(refreshRecords(folder, table, removed, added, ahead, &*named));
    QStringList subjects;
    for (int row = 0; row < table.count(); ++row)
        subjects << table.subject(row);
    subjects.sort();
    // The changed record shows its new subject, and the other record is untouched.
    QCOMPARE(subjects, (QStringList{QStringLiteral("AFTER!"), QStringLiteral("plain")}));
#endif
}

// The order the table gives its rows is the list's order: entries that differ in letter
// case only, names that differ in case only, and texts with surrogate pairs (which are
// compared as texts, not by a key made unit by unit).
void TestStore::topicOrderIsTheListOrder_data()
{
    QTest::addColumn<QStringList>("subjects");
    QTest::addColumn<QStringList>("names");
    // The four names differ only in case, or only in flag letter, in pairs.
    const QStringList names{QStringLiteral("01010101010.ACC"), QStringLiteral("01010101010.acc"),
                            QStringLiteral("02020202020.ACC"), QStringLiteral("02020202020.ACP")};
    QTest::newRow("case only") << QStringList{QStringLiteral("apple"), QStringLiteral("Apple"),
                                              QStringLiteral("APPLE"), QStringLiteral("apple")}
                               << names;
    QTest::newRow("accents and quotes")
        << QStringList{QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\u00c9T\u00c9"),
                       QStringLiteral("~q~"), QStringLiteral("Stra\u00dfe")}
        << names;
    // The two Deseret letters differ only in case. In UTF-16, each is a surrogate pair.
    QTest::newRow("surrogate pairs") << QStringList{QStringLiteral("\U0001F600 smile"),
                                                    QStringLiteral("\U00010428 deseret"),
                                                    QStringLiteral("\U00010400 DESERET"),
                                                    QStringLiteral("plain")}
                                     << names;
}

void TestStore::topicOrderIsTheListOrder()
{
    QFETCH(QStringList, subjects);
    QFETCH(QStringList, names);
    RecordTable table;
    QStringList expected;
    for (qsizetype i = 0; i < subjects.size(); ++i) {
        // Rows are set directly, with no reading; the order comes from the table alone.
        table.setRow(int(i), names[i], subjects[i], QStringLiteral("body"));
        expected.append(TopicLine(subjects[i], names[i]));
    }
    // The same case-insensitive comparator with a case-sensitive tie-break as in the refresh test.
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    QCOMPARE(table.topicLines().toList(), expected);
}

void TestStore::refreshDeclinesWhatItCannotTrust()
{
    QTemporaryDir dir;
    const DataFolder folder(dir.path());
    QFile f(folder.filePath(QStringLiteral("01010101010.ACC")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\"a\"\r\n\"b\"\r\n");
    f.close();
    QStringList removed, added;
    RecordTable table;
    // Rows that were not read from this folder.
    table.setRow(0, QStringLiteral("01010101010.ACC"), QStringLiteral("a"), QStringLiteral("b"));
    // The table was filled by setRow, not by a reading of this folder, so the refresh returns
    // false.
    QVERIFY(!refreshRecords(folder, table, removed, added));
    // After a reading from this folder, the refresh is accepted and finds nothing removed or
    // added.
    readAllRecords(folder, table, [](const QString&) {});
    QVERIFY(refreshRecords(folder, table, removed, added));
    QVERIFY(removed.isEmpty() && added.isEmpty());
    // A file the reader refuses: the refresh leaves the table as it was.
    QFile bad(folder.filePath(QStringLiteral("02020202020.ACC")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("\"only one field\"");
    bad.close();
    // A one-field file makes the refresh return false. The table keeps its single row, and both
    // lists stay empty.
    QVERIFY(!refreshRecords(folder, table, removed, added));
    QCOMPARE(table.count(), 1);
    QCOMPARE(table.fileName(0), QStringLiteral("01010101010.ACC"));
    QVERIFY(removed.isEmpty() && added.isEmpty());
    // Another folder.
    QTemporaryDir other;
    // A table read from one folder is not refreshed against another.
    QVERIFY(!refreshRecords(DataFolder(other.path()), table, removed, added));
}

void TestStore::oneScanListingListsWhatListFilesLists()
{
#ifndef Q_OS_LINUX
    QSKIP("the one-pass listing is made on Linux only");
#else
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    // Seven names with mixed extension case, a two-letter extension, a four-letter one, a hidden
    // record and a name with no extension.
    for (const char* name : {"01010101010.ACC", "02020202020.acp", "03030303030.AC", "notes.txt",
                             ".hidden.ACC", "x.ACCX", "noextension"}) {
        QFile f(root + QLatin1String(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\"a\"\r\n\"b\"\r\n");
    }
    // A folder and a pipe, both carrying record extensions.
    QVERIFY(QDir(root).mkdir(QStringLiteral("folder.ACC")));
    QCOMPARE(::mkfifo(QFile::encodeName(root + QStringLiteral("pipe.ACC")).constData(), 0600), 0);
    QStringList names;
    // The one-pass listing must give exactly listFiles' names with the records pattern, in the
    // same order.
    QVERIFY(listedWithStampsAsListFiles(root, names));
    QCOMPARE(names, listFiles(root, FilePattern::records()));
    // Four of these entries count as records.
    QCOMPARE(names.size(), 4);
    // A link: left to listFiles and its rules.
    QVERIFY(QFile::link(root + QStringLiteral("01010101010.ACC"), root + QStringLiteral("link.ACC")));
    names.clear();
    // With a link present, the one-pass listing returns false and leaves the work to listFiles.
    QVERIFY(!listedWithStampsAsListFiles(root, names));
#endif
}

void TestStore::refreshAndFullReadingAgreeOnFilesThatAreNoRecords_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refreshes"); // else the refresh leaves it to the full reading
    QTest::addColumn<int>("rows");       // what the full reading loads
    QTest::addColumn<int>("error");      // what the full reading reports at its end, or 0
    // The refresh declines, while the full reading loads the 2 good rows and ends with error 75.
    QTest::newRow("a record file too large") << "large"
                                             << "04040404040.ACC" << false << 2 << 75;
    QTest::newRow("a sync tool's copy too large") << "large"
                                                  << "04040404040 (copy).ACC" << false << 2 << 75;
    // A sync tool's copy with one field is taken as it is, with an empty body, giving 3 rows and
    // no error.
    QTest::newRow("a sync tool's copy with one field") << "one field"
                                                       << "04040404040 (copy).ACC" << true << 3 << 0;
    // A name ending in a tilde is still read as a record.
    QTest::newRow("a sync tool's temporary") << "record"
                                             << "04040404040.ACC~" << true << 3 << 0;
#ifdef Q_OS_UNIX
    // A pipe adds no row and no error, and the refresh handles it itself.
    QTest::newRow("a pipe") << "pipe"
                            << "04040404040.ACC" << true << 2 << 0;
    QTest::newRow("a link to a pipe") << "link to pipe"
                                      << "04040404040.ACC" << true << 2 << 0;
    QTest::newRow("a link to a folder") << "link to folder"
                                        << "04040404040.ACC" << true << 2 << 0;
    // A link to a record outside the folder is followed, giving a third row.
    QTest::newRow("a link to a record") << "link to record"
                                        << "04040404040.ACC" << true << 3 << 0;
#endif
}

// A file that is no record of the program's (or no file at all) comes into a folder
// already read: the refresh either gives exactly what a full reading gives, or leaves
// it to the full reading, which then skips it and reports it; and so again once it is
// gone.
void TestStore::refreshAndFullReadingAgreeOnFilesThatAreNoRecords()
{
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QFETCH(bool, refreshes);
    QFETCH(int, rows);
    QFETCH(int, error);
    QTemporaryDir dir, outside;
    const DataFolder folder(dir.path());
    const qint64 ahead = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    writeRecordFile(folder.filePath(QStringLiteral("01010101010.ACC")), QStringLiteral("apple"),
                    QStringLiteral("a"));
    writeRecordFile(folder.filePath(QStringLiteral("02020202020.ACP")), QStringLiteral("pear"),
                    QStringLiteral("p"));
    RecordTable table;
    readAllRecords(
        folder, table, [](const QString&) {}, ahead);

    const QString path = folder.filePath(name);
    // The outside target for the link kinds.
    const QString aside = outside.path() + QStringLiteral("/thing");
    if (kind == u"large") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One byte over the largest file the reader accepts.
        QVERIFY(f.resize(kLargestRecordFile + 1));
    } else if (kind == u"one field") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("\"only a subject\"");
    } else if (kind == u"record" || kind == u"link to record") {
        // A plain record, written either under the new name or outside as a link target.
        writeRecordFile(kind == u"record" ? path : aside, QStringLiteral("plum"), QStringLiteral("q"));
    } else if (kind == u"link to folder") {
        QVERIFY(QDir().mkdir(aside));
    }
#ifdef Q_OS_UNIX
    if (kind == u"pipe" || kind == u"link to pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(kind == u"pipe" ? path : aside).constData(), 0600), 0);
#endif
    if (kind.startsWith(u"link"))
        QVERIFY(QFile::link(aside, path));

    QString report;
    // Returns the RunError number, or 0 when the reading ends without one. The last report is kept
    // for the checks below.
    auto fullReading = [&](RecordTable& into) {
        report.clear();
        try {
            readAllRecords(
                folder, into, [](const QString&) {}, ahead);
        } catch (const RunError& e) {
            report = e.description();
            return e.number();
        }
        return 0;
    };
    RecordTable fresh;
    QCOMPARE(fullReading(fresh), error);
    QCOMPARE(fresh.count(), rows);
    if (error) {
        // The report names the file's native path and ends by saying the other records were
        // loaded.
        QVERIFY2(report.contains(QDir::toNativeSeparators(path)), qPrintable(report));
        QVERIFY2(report.endsWith(QStringLiteral("; the other records were loaded")), qPrintable(report));
    }
    if (kind == u"one field") {
        // The copy's row is found by name, not position, since the listing order can vary.
        const int row = fresh.fileName(0) == name ? 0 : fresh.fileName(1) == name ? 1 : 2;
        QCOMPARE(fresh.fileName(row), name);
        QCOMPARE(fresh.subject(row), QStringLiteral("only a subject"));
        QCOMPARE(fresh.body(row), QString());
    }

    // Both the table read before the file came and the one read with it there.
    for (RecordTable* before : {&table, &fresh}) {
        QStringList removed, added;
        // For both tables, the refresh must accept or decline exactly as the row says.
        QCOMPARE(refreshRecords(folder, *before, removed, added, ahead), refreshes);
        if (!refreshes)
            QVERIFY(removed.isEmpty() && added.isEmpty());
        else
            compareTables(*before, fresh);
    }
    if (!refreshes)
        QCOMPARE(table.count(), 2); // left as it was

    // Once it is gone the refresh takes over again, from either table.
    QVERIFY(QFile::remove(path));
    RecordTable after;
    QCOMPARE(fullReading(after), 0);
    QCOMPARE(after.count(), 2);
    for (RecordTable* before : {&table, &fresh}) {
        QStringList removed, added;
        // With the file gone, the refresh must again match a full reading, from either table.
        QVERIFY(refreshRecords(folder, *before, removed, added, ahead));
        compareTables(*before, after);
    }
}

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
