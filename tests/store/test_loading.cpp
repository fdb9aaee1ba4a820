// Reading the data folder fast: a record's fields folded straight from their bytes give
// exactly the row its decoded texts give, a folder read on several threads (and by many
// readers) gives exactly the table, topics and report of one thread reading its files in
// turn, and a reading made ahead, brought in step after changes made meanwhile, gives
// exactly a fresh reading.
#include "base/DataFolder.h"
#include "base/RunError.h"
#include "text/Text8Bit.h"
#include "store/RecordFile.h"
#include "store/RecordLoader.h"
#include "store/RecordTable.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace quenlark;

namespace {

// Every part of a row, its stored form included (not only what it decodes to).
void compareRecords(const TableRecord& got, const TableRecord& want)
{
    QCOMPARE(got.fileName, want.fileName);
    QCOMPARE(got.subject(), want.subject());
    QCOMPARE(got.body(), want.body());
    QCOMPARE(got.searchable, want.searchable);
    QCOMPARE(got.letterCase, want.letterCase);
    QCOMPARE(got.exceptions, want.exceptions);
    QCOMPARE(got.stamp, want.stamp);
}

// A plain record file: the two fields quoted, as the program writes them.
QByteArray plainFile(const QByteArray& subject, const QByteArray& body, const QByteArray& after = "\r\n")
{
    return '"' + subject + "\"\r\n\"" + body + '"' + after;
}

// What a full reading left: rows, topics and the report it ended with.
struct Reading
{
    RecordTable table;
    QStringList topics;
    std::optional<int> error;
    QString report;
};

void readFolder(const QString& path, ReadingPlan plan, Reading& into, qint64 now)
{
    const DataFolder folder(path);
    try {
        readAllRecords(
            folder, into.table, [&](const QString& line) { into.topics << line; }, now, plan);
    } catch (const RunError& e) {
        into.error = e.number();
        into.report = e.description();
    }
}

} // namespace

class TestLoading : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void fieldsFoldedFromBytesGiveTheDecodedRow_data();
    void fieldsFoldedFromBytesGiveTheDecodedRow();
    void randomFieldsFoldedFromBytesGiveTheDecodedRow();
    void readingOnThreadsGivesWhatOneThreadGives_data();
    void readingOnThreadsGivesWhatOneThreadGives();
    void readingAheadBroughtInStepGivesAFreshReading_data();
    void readingAheadBroughtInStepGivesAFreshReading();
    void aReadingAheadThatFailsLeavesTheTableAlone();
};

void TestLoading::fieldsFoldedFromBytesGiveTheDecodedRow_data()
{
    QTest::addColumn<QByteArray>("subject");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("after"); // what follows the body's closing quote
    QTest::newRow("ascii") << QByteArray("Car keys ~x~ Zz az {|}`@[")
                           << QByteArray("Blue ~quoted~ text\r\nline two, AZaz09 ~~ end")
                           << QByteArray("\r\n");
    QTest::newRow("utf-8 accented") << QByteArray("Caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9")
                                    << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                                  "e, na\xC3\xAFve \xC3\x85ngstr\xC3\xB6m "
                                                  "\xC5\x81\xC3\xB3"
                                                  "d\xC5\xBA \xE2\x82\xAC 5 \xE2\x80\x9Cq\xE2\x80\x9D")
                                    << QByteArray("\r\n");
    QTest::newRow("windows-1252 accented")
        << QByteArray("Caf\xE9 cr\xE8me \x80 \x8A\x9A\x8C\x9C\x9F\xFF")
        << QByteArray("na\xEFve \x93q\x94 \x85 \x96\x97 \xC0\xE0\xDF\xB5 \x81\x8D\x8F\x90\x9D")
        << QByteArray("\r\n");
    // Letters whose folded form is not their upper case's lower case, or folds to ASCII,
    // or grows from two bytes to three: micro sign, long s, dotless i, final sigma,
    // Kelvin sign, y with diaeresis, title-case DZ, combining ypogegrammeni, sharp s,
    // a byte-order mark and a non-character inside the text.
    QTest::newRow("special folds")
        << QByteArray("\xC2\xB5 \xC5\xBF \xC4\xB1 \xCF\x82 \xE2\x84\xAA \xC3\xBF")
        << QByteArray("\xC7\x85 \xCD\x85 \xC3\x9F \xEF\xBB\xBF \xEF\xBF\xBE \xC9\x90 \xE1\xBA\x9E")
        << QByteArray("\r\n");
    QTest::newRow("beyond U+FFFF") << QByteArray("smile \xF0\x9F\x98\x80")
                                   << QByteArray("\xF0\x90\x90\xA8 Deseret") << QByteArray("\r\n");
    QTest::newRow("ascii fields, utf-8 after")
        << QByteArray("a~b") << QByteArray("c") << QByteArray("x \xC3\xA9");
    QTest::newRow("ascii fields, 1252 after") << QByteArray("a~b") << QByteArray("c") << QByteArray("x \xE9");
    QTest::newRow("utf-8 fields, 1252 after")
        << QByteArray("Caf\xC3\xA9") << QByteArray("d") << QByteArray("\xE9");
    QTest::newRow("encoded surrogate") << QByteArray("x\xED\xA0\x80y") << QByteArray("z") << QByteArray();
    QTest::newRow("overlong") << QByteArray("\xC0\xAF") << QByteArray("\xE0\x80\xAF") << QByteArray();
    QTest::newRow("cut sequence") << QByteArray("ab\xC3") << QByteArray("\xE2\x82") << QByteArray();
    QTest::newRow("empty fields") << QByteArray() << QByteArray() << QByteArray("\r\n");
}

// Each field is also tried behind 0 to 9 ASCII letters, so that every run of eight
// bytes starts at every position of a byte of case bits.
void TestLoading::fieldsFoldedFromBytesGiveTheDecodedRow()
{
    QFETCH(QByteArray, subject);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, after);
    for (int pad = 0; pad < 10; ++pad) {
        const QByteArray lead = QByteArray("aBcDeFgHiJ").left(pad);
        const QByteArray bytes = plainFile(lead + subject, body + lead.toUpper() + subject, after);
        const StoredRecord reader = parseRecordFile(bytes, QStringLiteral("01010101010.ACC"));
        const TableRecord want =
            TableRecord::fromTexts(QStringLiteral("01010101010.ACC"), reader.subject, reader.body);
        const TableRecord got = tableRecordFromBytes(bytes, QStringLiteral("01010101010.ACC"));
        compareRecords(got, want);
    }
}

// Fields of random units of every kind, in each coding a record file comes in.
void TestLoading::randomFieldsFoldedFromBytesGiveTheDecodedRow()
{
    QRandomGenerator rng(14);
    const QList<char32_t> pool = {u'a',    u'z',   u'A',   u'~',   u' ',   u'\r',  u'\n',   0xE9,
                                  0xC9,    0xDF,   0xFF,   0xB5,   0x17F,  0x131,  0x3C2,   0x3A3,
                                  0x212A,  0x80,   0x81,   0x9D,   0x20AC, 0x2019, 0x0152,  0x0153,
                                  0x03A9,  0x01C5, 0x0345, 0x0250, 0x1E9E, 0xFEFF, 0xFFFD,  0x1F600,
                                  0x10428, 0x7F,   0x1,    0x7FF,  0x800,  0xFFFF, 0x10FFFF};
    for (int i = 0; i < 1500; ++i) {
        QString subject, body;
        for (QString* text : {&subject, &body}) {
            const int n = rng.bounded(i % 10 == 0 ? 200 : 24);
            for (int k = 0; k < n; ++k) {
                // Mostly ASCII runs, as in real text, with the rest mixed in.
                const char32_t c =
                    rng.bounded(3) ? char32_t(u'a' + rng.bounded(26)) : pool[rng.bounded(int(pool.size()))];
                *text += QString::fromUcs4(&c, 1);
            }
        }
        QByteArray s1252, b1252;
        const bool in1252 = encodeWindows1252(subject, s1252) && encodeWindows1252(body, b1252);
        for (int coding = 0; coding < 2; ++coding) {
            if (coding == 1 && !in1252)
                continue;
            const QByteArray bytes =
                coding == 0 ? plainFile(subject.toUtf8(), body.toUtf8()) : plainFile(s1252, b1252);
            const StoredRecord reader = parseRecordFile(bytes, QStringLiteral("x.ACC"));
            compareRecords(tableRecordFromBytes(bytes, QStringLiteral("x.ACC")),
                           TableRecord::fromTexts(QStringLiteral("x.ACC"), reader.subject, reader.body));
        }
    }
}

void TestLoading::readingOnThreadsGivesWhatOneThreadGives_data()
{
    // Each file: "name=kind"; kinds: a record of ASCII, UTF-8 or Windows-1252 text, one
    // with "~" quotes or special folds, one too large to be a record, a link to a
    // folder, one field only (an error that ends the reading), a sync tool's copy of one
    // field (taken as it is), a link to a record outside the folder.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("copies"); // of the whole list, numbered apart
    QTest::newRow("empty folder") << QStringList() << 1;
    QTest::newRow("fewer files than threads") << QStringList{QStringLiteral("00000000001.ACC=ascii")} << 1;
    const QStringList mixed = {
        QStringLiteral("00000000001.ACC=ascii"),   QStringLiteral("00000000002.ACP=utf8"),
        QStringLiteral("00000000003.ACC=1252"),    QStringLiteral("00000000004.ACC=quotes"),
        QStringLiteral("00000000005.ACP=special"), QStringLiteral("00000000006.ACC=astral"),
        QStringLiteral("notes (copy).ACC=single")};
    QTest::newRow("many files of every text") << mixed << 12;
    QTest::newRow("refused files in the middle")
        << (mixed +
            QStringList{QStringLiteral("00000000007.ACC=large"), QStringLiteral("00000000008.ACC=link"),
                        QStringLiteral("00000000010.ACC=recordlink")} +
            mixed)
        << 4;
    QTest::newRow("an error part-way")
        << (mixed +
            QStringList{QStringLiteral("00000000007.ACC=large"), QStringLiteral("00000000009.ACC=single")} +
            mixed)
        << 3;
}

// The folder is read once on one thread, then on two and three threads taking one, two
// or the usual number of files at a time, and by eight or sixteen readers (as many as
// the threads at once, as from memory, or all at once, as from a slow disk) handing
// their bytes to one or two threads; every reading leaves the same rows (stored form and stamp
// included), hands over the same topic lines in the same order and ends with the same
// report.
void TestLoading::readingOnThreadsGivesWhatOneThreadGives()
{
    QFETCH(QStringList, files);
    QFETCH(int, copies);
    QTemporaryDir dir, outside;
    const QString base = dir.path() + u'/';
    for (int copy = 0; copy < copies; ++copy) {
        for (const QString& file : files) {
            const QString kind = file.section(u'=', 1);
            QString name = file.section(u'=', 0, 0);
            if (copy > 0)
                name = name.startsWith(u'0') ? QString::number(copy) + name.mid(1)
                                             : QString::number(copy) + name;
            const QString path = base + name;
            if (kind == u"link") {
                QVERIFY(QDir().mkpath(outside.path() + QStringLiteral("/folder")));
                QVERIFY(QFile::link(outside.path() + QStringLiteral("/folder"), path));
                continue;
            }
            if (kind == u"recordlink") { // read the general way, which follows the link
                const QString target = outside.path() + u'/' + name;
                QFile f(target);
                QVERIFY(f.open(QIODevice::WriteOnly));
                f.write(plainFile("Linked " + name.toLatin1(), "from outside"));
                f.close();
                QVERIFY(QFile::link(target, path));
                continue;
            }
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (kind == u"ascii")
                f.write(plainFile("Shopping list " + name.toLatin1(), "milk, bread ~and~ tea\r\nMore Lines"));
            else if (kind == u"utf8")
                f.write(plainFile("Caf\xC3\xA9 " + name.toLatin1(), "Gr\xC3\xBC\xC3\x9F"
                                                                    "e \xE2\x82\xAC na\xC3\xAFve"));
            else if (kind == u"1252")
                f.write(plainFile("Caf\xE9 " + name.toLatin1(), "cr\xE8me \x80 \x93q\x94 \xFF"));
            else if (kind == u"quotes")
                f.write(plainFile("~Quoted~ " + name.toLatin1(), "he said ~hello~, ~~"));
            else if (kind == u"special")
                f.write(plainFile("\xC2\xB5 \xC5\xBF " + name.toLatin1(),
                                  "\xC4\xB1 \xCF\x82 \xE2\x84\xAA \xC7\x85"));
            else if (kind == u"astral")
                f.write(plainFile("smile \xF0\x9F\x98\x80 " + name.toLatin1(), "\xF0\x90\x90\xA8"));
            else if (kind == u"single")
                f.write("\"only a subject " + name.toLatin1() + '"');
            else if (kind == u"large")
                QVERIFY(f.resize(kLargestRecordFile + 1));
            else
                QFAIL("unknown kind of file");
        }
    }
    const qint64 ahead = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    Reading one;
    readFolder(base, ReadingPlan{1, 64}, one, ahead);
    for (const ReadingPlan plan : {ReadingPlan{2, 1}, ReadingPlan{3, 2}, ReadingPlan{2, 64}, ReadingPlan{},
                                   ReadingPlan{1, 1, 8}, ReadingPlan{2, 3, 16}, ReadingPlan{2, 1, 2},
                                   ReadingPlan{1, 1, 8, true}, ReadingPlan{2, 3, 16, true}}) {
        Reading many;
        readFolder(base, plan, many, ahead);
        QCOMPARE(many.error, one.error);
        QCOMPARE(many.report, one.report);
        QCOMPARE(many.topics, one.topics);
        QCOMPARE(many.table.count(), one.table.count());
        for (int row = 0; row < one.table.count(); ++row)
            compareRecords(many.table.record(row), one.table.record(row));
        QCOMPARE(many.table.sourceFolder(), one.table.sourceFolder());
    }
    // The cases hold what they say: rows read, and the reading ended as expected.
    if (!files.isEmpty())
        QVERIFY(one.table.count() > 0);
    if (files.join(u' ').contains(QStringLiteral("=recordlink")))
        QVERIFY(one.topics.join(u'|').contains(QStringLiteral("Linked 00000000010.ACC")));
    const bool refused = files.join(u' ').contains(QStringLiteral("=large"));
    const bool failed = files.contains(QStringLiteral("00000000009.ACC=single"));
    QCOMPARE(one.error.has_value(), refused || failed);
    if (failed)
        QCOMPARE(*one.error, int(RunError::InputPastEndOfFile));
}

void TestLoading::readingAheadBroughtInStepGivesAFreshReading_data()
{
    QTest::addColumn<bool>("named"); // the changed names given, as a folder watcher gives them
    QTest::addColumn<quint32>("seed");
    QTest::newRow("changed names, seed 1") << true << 1u;
    QTest::newRow("changed names, seed 2") << true << 2u;
    QTest::newRow("stamps, seed 3") << false << 3u;
    QTest::newRow("stamps, seed 4") << false << 4u;
}

// A folder of records is read ahead; then files are added, rewritten (in place with
// another size, or replaced by a file of the same size) and removed at random, as a sync
// tool would; the reading ahead brought in step then holds exactly what a fresh reading
// of the folder holds (rows, stored form and stamps), and the topics it says went and
// came turn the old list into the fresh one.
void TestLoading::readingAheadBroughtInStepGivesAFreshReading()
{
    QFETCH(bool, named);
    QFETCH(quint32, seed);
    QRandomGenerator random(seed);
    QTemporaryDir dir;
    const QString base = dir.path() + u'/';
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(base + name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    };
    auto text = [&](int length) {
        QByteArray t;
        for (int i = 0; i < length; ++i)
            t += "abcdefghij KLMNOP\xE9~"[random.bounded(19)];
        return t;
    };
    QStringList names;
    for (int i = 0; i < 300; ++i) {
        names << QStringLiteral("%1.AC%2").arg(10000000000LL + i).arg(i % 3 ? u'C' : u'P');
        write(names.back(), plainFile(text(1 + random.bounded(30)), text(random.bounded(400))));
    }
    const qint64 ahead = QDateTime::currentMSecsSinceEpoch() + 3600 * 1000;
    const DataFolder folder(base);
    RecordTable table;
    table.setRow(0, QStringLiteral("left.ACC"), QStringLiteral("from before"), QString());
    FolderReadingAhead reading(folder, ahead);
    QVERIFY(reading.take(table));
    QCOMPARE(table.count(), 300);
    QStringList listed;
    for (int row = 0; row < table.count(); ++row)
        listed << table.topicLine(row);

    QSet<QString> changed;
    for (int i = 0; i < 40; ++i) {
        const QString name = names[random.bounded(names.size())];
        if (changed.contains(name))
            continue;
        changed.insert(name);
        switch (random.bounded(3)) {
        case 0: // removed
            QVERIFY(QFile::remove(base + name));
            names.removeAll(name);
            break;
        case 1: { // rewritten in place, another size
            QFile f(base + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const qint64 size = f.size();
            f.close();
            QByteArray bytes;
            do
                bytes = plainFile(text(1 + random.bounded(30)), text(random.bounded(400)));
            while (bytes.size() == size);
            write(name, bytes);
            break;
        }
        default: { // replaced by a new file of the same size
            QFile f(base + name);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QByteArray bytes = f.readAll();
            f.close();
            for (char& c : bytes) { // letters swap case: quotes and line ends stay
                if (c >= 'a' && c <= 'j')
                    c = char(c - 'a' + 'A');
                else if (c >= 'K' && c <= 'P')
                    c = char(c - 'A' + 'a');
            }
            write(QStringLiteral(".new"), bytes);
            QVERIFY(QFile::remove(base + name));
            QVERIFY(QFile::rename(base + QStringLiteral(".new"), base + name));
            break;
        }
        }
    }
    for (int i = 0; i < 10; ++i) { // added
        const QString name = QStringLiteral("%1.ACC").arg(20000000000LL + i);
        write(name, plainFile(text(1 + random.bounded(30)), text(random.bounded(400))));
        changed.insert(name);
    }

    QStringList removed, added;
    QVERIFY(refreshRecords(folder, table, removed, added, ahead, named ? &changed : nullptr));
    Reading fresh;
    readFolder(base, ReadingPlan{1, 64}, fresh, ahead);
    QVERIFY(!fresh.error);
    QCOMPARE(table.count(), fresh.table.count());
    for (int row = 0; row < fresh.table.count(); ++row)
        compareRecords(table.record(row), fresh.table.record(row));
    QCOMPARE(table.sourceFolder(), fresh.table.sourceFolder());
    for (const QString& line : removed)
        QVERIFY2(listed.removeOne(line), qPrintable(line));
    listed += added;
    listed.sort();
    fresh.topics.sort();
    QCOMPARE(listed, fresh.topics);
    QVERIFY(!added.isEmpty() && !removed.isEmpty());
}

// A reading ahead that meets a file it cannot take (one field only, or one far too
// large) hands nothing over: the table stays as it was, for the usual reading to meet
// and report the failure itself.
void TestLoading::aReadingAheadThatFailsLeavesTheTableAlone()
{
    for (const bool large : {false, true}) {
        QTemporaryDir dir;
        const QString base = dir.path() + u'/';
        for (int i = 0; i < 50; ++i) {
            QFile f(base + QStringLiteral("%1.ACC").arg(10000000000LL + i));
            QVERIFY(f.open(QIODevice::WriteOnly));
            if (i == 25)
                QVERIFY(large ? f.resize(kLargestRecordFile + 1) : f.write("\"one field\"") > 0);
            else
                f.write(plainFile("subject " + QByteArray::number(i), "body"));
        }
        RecordTable table;
        table.setRow(0, QStringLiteral("kept.ACC"), QStringLiteral("kept"), QStringLiteral("as it was"));
        table.setSourceFolder(QStringLiteral("/elsewhere/"));
        const int ended = FolderReadingAhead::endedSoFar();
        FolderReadingAhead reading{DataFolder(base)};
        QVERIFY(!reading.take(table));
        QCOMPARE(FolderReadingAhead::endedSoFar(), ended + 1);
        QCOMPARE(table.count(), 1);
        QCOMPARE(table.subject(0), QStringLiteral("kept"));
        QCOMPARE(table.sourceFolder(), QStringLiteral("/elsewhere/"));
    }
}

QTEST_GUILESS_MAIN(TestLoading)
#include "test_loading.moc"
