// Record files (format, quote rule, names), the record table, TopicLines and reading a
// whole folder.
#include "platform/Clock.h"
#include "platform/DataFolder.h"
#include "platform/RunError.h"
#include "store/RecordFile.h"
#include "store/RecordLoader.h"
#include "store/RecordTable.h"
#include "store/TopicLine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quenlark;

class TestStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recordFileBytes_data();
    void recordFileBytes();
    void anyTypedTextRoundTrips_data();
    void anyTypedTextRoundTrips();
    void recordWithOneFieldFails();
    void recordNumbers();
    void newRecordNumberSkipsTakenNames();
    void topicLines();
    void tableCapacityAndEndMark();
    void readingStopsAtABadFileKeepingEarlierRows();
    void readingAMissingFolderFails();
};

static const QDateTime kMoment(QDate(2008, 9, 13), QTime(23, 1, 55));

void TestStore::recordFileBytes_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("two lines") << QStringLiteral("Car") << QStringLiteral("Blue\r\nFast")
                               << QByteArray("\"Car\"\r\n\"Blue\r\nFast\"\r\n");
    QTest::newRow("double quotes stored as tildes")
        << QStringLiteral("say \"hi\"") << QStringLiteral("a \"b\"\r\nc\r\nd")
        << QByteArray("\"say ~hi~\"\r\n\"a ~b~\r\nc\r\nd\"\r\n");
    QTest::newRow("empty body") << QStringLiteral("S") << QString() << QByteArray("\"S\"\r\n\"\"\r\n");
    QTest::newRow("windows-1252") << QStringLiteral("café €") << QStringLiteral("x")
                                  << QByteArray("\"caf\xE9 \x80\"\r\n\"x\"\r\n");
}

void TestStore::recordFileBytes()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QByteArray, bytes);
    QCOMPARE(quenlark::recordFileBytes(subject, body), bytes);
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
    QTest::newRow("outside the code page") << QStringLiteral("日本 😀") << QStringLiteral("Ελληνικά\r\nß ﬁ");
    QTest::newRow("looks like utf-8") << QStringLiteral("Ã©") << QStringLiteral("Ã©Ã");
    QTest::newRow("long body") << QStringLiteral("x") << QString(30000, u'y');
}

void TestStore::anyTypedTextRoundTrips()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/r.ACC");
    writeRecordFile(path, subject, body);
    const StoredRecord back = readRecordFile(path);
    QCOMPARE(back.subject, subject);
    QCOMPARE(back.body, body);
}

void TestStore::recordWithOneFieldFails()
{
    try {
        parseRecordFile("\"only a subject\"\r\n", QStringLiteral("09132301855.ACC"));
        QFAIL("a file with one field must fail");
    } catch (const RunError& e) {
        QCOMPARE(e.number(), 62);
        QVERIFY(e.description().contains(QStringLiteral("09132301855.ACC")));
    }
}

void TestStore::recordNumbers()
{
    QCOMPARE(recordNumberAt(kMoment, u'P'), QStringLiteral("09132301855.ACP"));
    QCOMPARE(recordNumberAt(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), u'C'),
             QStringLiteral("01020304605.ACC"));
    QCOMPARE(renamedForFlag(QStringLiteral("09132301855.ACP"), u'C'), QStringLiteral("09132301855.ACC"));
    QVERIFY(isFlaggedName(QStringLiteral("09132301855.ACP")));
    QVERIFY(!isFlaggedName(QStringLiteral("09132301855.ACp")));
    QVERIFY(!isFlaggedName(QStringLiteral("09132301855.ACC")));
}

void TestStore::newRecordNumberSkipsTakenNames()
{
    QTemporaryDir dir;
    const DataFolder folder(dir.path());
    const FixedClock clock(kMoment);
    QCOMPARE(NewRecordNumber(clock, folder, u'C'), QStringLiteral("09132301855.ACC"));
    // Taken with the other flag letter, or in lower case: the next free second.
    QFile(folder.filePath(QStringLiteral("09132301855.ACP"))).open(QIODevice::WriteOnly);
    QFile(folder.filePath(QStringLiteral("09132301856.acc"))).open(QIODevice::WriteOnly);
    QCOMPARE(NewRecordNumber(clock, folder, u'C'), QStringLiteral("09132301857.ACC"));
    // Ten years later at the same second the name repeats; it is still not reused.
    const FixedClock decade(kMoment.addYears(10));
    QCOMPARE(NewRecordNumber(decade, folder, u'P'), QStringLiteral("09132301857.ACP"));
    // The seconds roll over into the next minute in the same 15-character form.
    const FixedClock late(QDateTime(QDate(2008, 9, 13), QTime(23, 1, 59)));
    QFile(folder.filePath(QStringLiteral("09132301859.ACC"))).open(QIODevice::WriteOnly);
    QCOMPARE(NewRecordNumber(late, folder, u'C'), QStringLiteral("09132302800.ACC"));
}

void TestStore::topicLines()
{
    const QString line = TopicLine(QStringLiteral("say ~hi~"), QStringLiteral("09132301855.ACP"));
    QCOMPARE(line, QStringLiteral("say \"hi\"") + QString(101, u' ') +
                       QStringLiteral("- Record : 09132301855.ACP"));
    QCOMPARE(fileNameOfTopic(line), QStringLiteral("09132301855.ACP"));
    QCOMPARE(TopicLine(QString(), QStringLiteral("1.ACC")),
             QString(101, u' ') + QStringLiteral("- Record : 1.ACC"));
    QCOMPARE(TopicLine(QString(50, u'x'), QStringLiteral("09132301855.ACP")).size(), 177);
}

void TestStore::tableCapacityAndEndMark()
{
    RecordTable table;
    QCOMPARE(table.count(), 0);
    table.setRow(0, QStringLiteral("a.ACC"), QStringLiteral("s"), QStringLiteral("b"));
    table.setRow(1, QStringLiteral("b.ACC"), QStringLiteral("s"), QStringLiteral("b"));
    QCOMPARE(table.count(), 2);
    QVERIFY(table.fileName(2).isEmpty());
    table.setRow(RecordTable::Capacity - 1, QStringLiteral("z.ACC"), QString(), QString());
    QCOMPARE(table.count(), 2); // a gap: the first empty name still ends the records
    try {
        table.setRow(RecordTable::Capacity, QStringLiteral("over.ACC"), QString(), QString());
        QFAIL("a row past the last one must fail");
    } catch (const RunError& e) {
        QCOMPARE(e.number(), 9);
        QVERIFY(e.description().contains(QStringLiteral("32000")));
    }
    table.clear();
    QCOMPARE(table.count(), 0);
    QVERIFY(table.subject(0).isEmpty());
}

void TestStore::readingStopsAtABadFileKeepingEarlierRows()
{
    QTemporaryDir dir;
    const DataFolder folder(dir.path());
    for (int i = 0; i < 5; ++i)
        writeRecordFile(folder.filePath(QStringLiteral("0000000000%1.ACC").arg(i)),
                        QStringLiteral("s%1").arg(i), QStringLiteral("b"));
    // A record file of the program's own making (a sync tool's leftover under another
    // name is listed with what it holds instead: tests/sync).
    QFile bad(folder.filePath(QStringLiteral("00000000099.ACC")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("\"one field\"\r\n");
    bad.close();
    QFile(folder.filePath(QStringLiteral("note.txt"))).open(QIODevice::WriteOnly);

    RecordTable table;
    table.setRow(0, QStringLiteral("old.ACC"), QStringLiteral("old"), QString());
    QStringList topics;
    try {
        readAllRecords(folder, table, [&](const QString& t) { topics << t; });
        QFAIL("the bad file must end the reading");
    } catch (const RunError& e) {
        QCOMPARE(e.number(), 62);
    }
    // Whatever the listing order, every row read before the bad file is kept and listed.
    QVERIFY(table.count() < 6);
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
    QVERIFY_THROWS_EXCEPTION(RunError, readAllRecords(folder, table, [](const QString&) {}));
}

QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
