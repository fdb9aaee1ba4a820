// The Enter-key search's reading of the record files on worker threads: every answer is
// the one the plain way of reading and matching gives, taken in the order of the
// listing whatever the number of threads, and every file that is not plainly readable
// is left to the caller.
#include "base/FileListing.h"
#include "text/Text8Bit.h"
#include "search/RecordFileScan.h"
#include "search/SearchRule.h"
#include "store/RecordFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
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

} // namespace

class FileScanTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answersFollowTheListing_data();
    void answersFollowTheListing();
    void stopsWhenLeftEarly();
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

QTEST_GUILESS_MAIN(FileScanTest)
#include "test_filescan.moc"
