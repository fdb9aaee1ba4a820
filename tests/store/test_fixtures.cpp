// The checked-in files of tests/data: records and a location file made by earlier
// versions and on other machines must keep reading exactly as they did.
#include "location/DataLocationFile.h"
#include "base/DataFolder.h"
#include "base/FileAccess.h"
#include "store/RecordFile.h"
#include "store/RecordLoader.h"
#include "store/RecordTable.h"

#include <QDir>
#include <QTest>

using namespace quenlark;

namespace {

// Joins the test-data folder fixed at build time with a name that may include a subfolder.
QString fixture(const QString& name)
{
    return QStringLiteral(QUENLARK_TEST_DATA "/") + name;
}

} // namespace

class TestFixtures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordsReadAsMade_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subject"); // as stored: tildes kept
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("writtenAlike"); // the program writes these texts to the same bytes
        // Each row names a stored file and the subject and body it must decode to.
        QTest::newRow("Windows-1252")
            << "01010101010.ACC" << QStringLiteral("Caf\u00e9 cr\u00e8me \u2013 ~Gr\u00fc\u00dfe~")
            << QStringLiteral("Preis: 5 \u20ac, \u201echeap\u201c\r\nna\u00efve \u00bd \u2122 \u0160")
            << true;
        QTest::newRow("UTF-8 with a byte-order mark")
            << "01010101011.ACP" << QStringLiteral("\u0395\u03bb\u03bb\u03ac\u03b4\u03b1 trip")
            << QStringLiteral("\u65e5\u672c, Zur\u00fcck, \U0001F600 smile\r\n\u0141\u00f3d\u017a") << true;
        // Decoding must still work, but writing this record back would produce different bytes, so
        // the byte check is skipped.
        QTest::newRow("UTF-8 without a byte-order mark")
            << "01010101012.ACC" << QStringLiteral("Z\u00fcrich na\u00efve")
            << QStringLiteral("caf\u00e9 \u2192 \u0107evap\u010di\u0107i, \u00bd kg") << false;
    }

    // For rows marked written alike, the record is encoded again and must equal the file's bytes
    // exactly.
    void recordsReadAsMade()
    {
        QFETCH(QString, name);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(bool, writtenAlike);
        const QString path = fixture(QStringLiteral("records/") + name);
        const StoredRecord record = readRecordFile(path);
        QCOMPARE(record.subject, subject);
        QCOMPARE(record.body, body);
        if (writtenAlike)
            QCOMPARE(storedRecordBytes(record), readWholeFile(path));
    }

    // Loading the whole records folder must yield one table entry and one topic line for each of
    // its three files.
    void theFolderOfFixturesLoadsWhole()
    {
        DataFolder folder(fixture(QStringLiteral("records")));
        RecordTable table;
        QStringList topics;
        readAllRecords(folder, table, [&](const QString& line) { topics << line; });
        QCOMPARE(table.count(), 3);
        QCOMPARE(topics.size(), 3);
    }

    // The location file's folder path, with a non-ASCII character and a trailing backslash, must
    // read back unchanged.
    void locationFileReadAsMade()
    {
        const DataLocationFile file(fixture(QStringLiteral("quenlark_data_location.dat")));
        QVERIFY(file.exists());
        QCOMPARE(file.readFolderPath(), QStringLiteral("C:\\Notizen M\u00fcller\\"));
    }
};

QTEST_GUILESS_MAIN(TestFixtures)
#include "test_fixtures.moc"
