// Text encoding, the field reader, file patterns and listing, atomic writes and the
// data folder.
#include "platform/DataFolder.h"
#include "platform/FieldReader.h"
#include "platform/FileAccess.h"
#include "platform/FileListing.h"
#include "platform/RunError.h"
#include "platform/Text8Bit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace quenlark;

// QTEST_GUILESS_MAIN runs these slots without a GUI application, because none of them needs a
// widget.
class TestPlatform : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void textRoundTrip_data();
    void textRoundTrip();
    void windows1252FromElsewhere();
    void utf8WithoutBomReadsAsUtf8();
    void fieldReader_data();
    void fieldReader();
    void filePattern_data();
    void filePattern();
    void listingTakesOrdinaryVisibleFilesOnly();
    void listingAMissingFolderFails();
    void atomicWriteReplacesWholeFile();
    void failedWriteLeavesOldFileAndNoScratch();
    void readAndDeleteReportMissingFiles();
    void dataFolderKeepsItsPathWhenTheNewOneIsMissing();
    void errorMessageText();
};

void TestPlatform::textRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asWindows1252");
    // Rows marked true must encode to one byte per character with no byte-order mark. All other
    // rows must come out starting with the UTF-8 BOM.
    QTest::newRow("ascii") << QStringLiteral("Car\r\nBlue, \"fast\" ~") << true;
    QTest::newRow("latin") << QStringLiteral("café Müller straße") << true;
    QTest::newRow("euro and quotes") << QStringLiteral("€ “quoted” – dash") << true;
    // These code points map to bytes that Windows-1252 leaves undefined, and they must still
    // round-trip through the single-byte form.
    QTest::newRow("undefined bytes as C1") << QStringLiteral("a\u0081b\u009Dc") << true;
    // In Windows-1252 these would be the bytes C3 A9, which read back as UTF-8 "é".
    QTest::newRow("looks like utf-8") << QStringLiteral("Ã©") << false;
    QTest::newRow("outside the code page") << QStringLiteral("日本語 and Ελληνικά") << false;
    // An emoji lies outside the Basic Multilingual Plane, so this row also covers a surrogate
    // pair.
    QTest::newRow("emoji") << QStringLiteral("note 😀 ok") << false;
    // An empty string encodes as zero bytes with no BOM, which also satisfies the size check.
    QTest::newRow("empty") << QString() << true;
}

void TestPlatform::textRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(bool, asWindows1252);
    const QByteArray bytes = encode8Bit(text);
    QCOMPARE(decode8Bit(bytes), text);
    QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), !asWindows1252);
    // The size check applies only to the single-byte rows. For example, "café Müller straße" has
    // 18 characters and must encode to 18 bytes.
    if (asWindows1252)
        QCOMPARE(bytes.size(), text.size());
}

void TestPlatform::windows1252FromElsewhere()
{
    // Bytes that are not valid UTF-8 and have no BOM decode as Windows-1252, including the
    // 0x80–0x9F range where it differs from Latin-1.
    QCOMPARE(decode8Bit(QByteArray("caf\xE9 \x80 \x93x\x94 \x9F")), QStringLiteral("café € “x” Ÿ"));
}

void TestPlatform::utf8WithoutBomReadsAsUtf8()
{
    // Valid UTF-8 decodes as UTF-8 whether or not it has a BOM, and the BOM itself does not appear
    // in the result.
    QCOMPARE(decode8Bit(QByteArray("caf\xC3\xA9")), QStringLiteral("café"));
    QCOMPARE(decode8Bit(QByteArray("\xEF\xBB\xBF\xE6\x97\xA5")), QStringLiteral("日"));
}

void TestPlatform::fieldReader_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("failsAt"); // -1: no failure after reading 'fields'
    // A quoted field keeps the CR LF inside it as part of its value.
    QTest::newRow("record") << QStringLiteral("\"Car\"\r\n\"Blue\r\nFast\"\r\n")
                            << QStringList{QStringLiteral("Car"), QStringLiteral("Blue\r\nFast")} << 2;
    QTest::newRow("empty body") << QStringLiteral("\"S\"\r\n\"\"\r\n")
                                << QStringList{QStringLiteral("S"), QString()} << 2;
    QTest::newRow("commas inside quotes")
        << QStringLiteral("\"a, b\",\"c\"") << QStringList{QStringLiteral("a, b"), QStringLiteral("c")} << 2;
    QTest::newRow("blanks before fields") << QStringLiteral("   \"x\"\r\n  \"y\"")
                                          << QStringList{QStringLiteral("x"), QStringLiteral("y")} << 2;
    // An unquoted field ends at a comma or a line break, and the blank after the comma is not part
    // of "more".
    QTest::newRow("unquoted to comma and line end")
        << QStringLiteral("C:\\Notes\\, more\r\nnext")
        << QStringList{QStringLiteral("C:\\Notes\\"), QStringLiteral("more"), QStringLiteral("next")} << 3;
    QTest::newRow("missing closing quote runs to the end")
        << QStringLiteral("\"open\r\nend") << QStringList{QStringLiteral("open\r\nend")} << 1;
    QTest::newRow("one field only") << QStringLiteral("\"only\"\r\n") << QStringList{QStringLiteral("only")}
                                    << 1;
    QTest::newRow("nothing") << QString() << QStringList{} << 0;
    // A bare LF ends a line just as CR LF does.
    QTest::newRow("bare line feeds") << QStringLiteral("\"a\"\n\"b\"\n")
                                     << QStringList{QStringLiteral("a"), QStringLiteral("b")} << 2;
}

// Reads the expected fields in order and then requires one more next() to throw RunError 62 naming
// the file given to the reader, rather than return an empty field. For the "nothing" row the very
// first read fails.
void TestPlatform::fieldReader()
{
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QFETCH(int, failsAt);
    FieldReader reader(text, QStringLiteral("f.acc"));
    for (const QString& expected : fields)
        QCOMPARE(reader.next(), expected);
    QCOMPARE(fields.size(), failsAt);
    try {
        reader.next();
        QFAIL("reading past the last field must fail");
    } catch (const RunError& e) {
        QCOMPARE(e.number(), 62);
        QVERIFY(e.description().contains(QStringLiteral("f.acc")));
    }
}

void TestPlatform::filePattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    // The record pattern compares without regard to case and needs the extension after the last
    // dot to begin with "ac". "a.acc.txt" fails because its last extension is txt, and "EACC"
    // fails because it begins with E.
    const QString records = QStringLiteral("*.ac*");
    QTest::newRow("record C") << records << QStringLiteral("09132301855.ACC") << true;
    QTest::newRow("record lower p") << records << QStringLiteral("09132301855.acp") << true;
    QTest::newRow("extension ac") << records << QStringLiteral("x.ac") << true;
    QTest::newRow("extension acme") << records << QStringLiteral("notes.acme") << true;
    QTest::newRow("encrypted") << records << QStringLiteral("09132301855.EACC") << false;
    QTest::newRow("txt") << records << QStringLiteral("readme.txt") << false;
    QTest::newRow("ac inside, not last") << records << QStringLiteral("a.acc.txt") << false;
    QTest::newRow("no dot") << records << QStringLiteral("ACC") << false;
    // A pattern with no trailing star must match the whole extension, so "*.acp" takes ACP but not
    // ACC or ACPX.
    QTest::newRow("flagged only P") << QStringLiteral("*.acp") << QStringLiteral("1.ACP") << true;
    QTest::newRow("flagged only not C") << QStringLiteral("*.acp") << QStringLiteral("1.ACC") << false;
    QTest::newRow("flagged only not longer") << QStringLiteral("*.acp") << QStringLiteral("1.ACPX") << false;
    QTest::newRow("encrypted pattern") << QStringLiteral("*.EAC*") << QStringLiteral("1.eacp") << true;
    // "*.*" matches even a name that contains no dot.
    QTest::newRow("all files") << QStringLiteral("*.*") << QStringLiteral("anything") << true;
}

void TestPlatform::filePattern()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(FilePattern(pattern).matches(name), matches);
}

void TestPlatform::listingTakesOrdinaryVisibleFilesOnly()
{
    QTemporaryDir dir;
    const QString d = dir.path() + u'/';
    for (const char* name : {"1.ACC", "2.acp", ".3.ACC", "4.txt"})
        QFile(d + QLatin1String(name)).open(QIODevice::WriteOnly);
    QDir(d).mkdir(QStringLiteral("5.ACC"));
    // The hidden dot-file, the .txt file and the folder named like a record are all left out. The
    // names are sorted first because the test does not rely on the listing order.
    QStringList names = listFiles(d, FilePattern::records());
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("1.ACC"), QStringLiteral("2.acp")}));
    // anyFileMatches follows the same rules: a .txt file is present, but no encrypted record is.
    QVERIFY(anyFileMatches(d, FilePattern(QStringLiteral("*.txt"))));
    QVERIFY(!anyFileMatches(d, FilePattern(QStringLiteral("*.EAC*"))));
}

void TestPlatform::listingAMissingFolderFails()
{
    QTemporaryDir dir;
    try {
        listFiles(dir.path() + QStringLiteral("/gone/"), FilePattern::records());
        QFAIL("listing a missing folder must fail");
    } catch (const RunError& e) {
        // A missing folder raises RunError 76 instead of returning an empty list.
        QCOMPARE(e.number(), 76);
    }
}

void TestPlatform::atomicWriteReplacesWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/r.ACC");
    // A 5000-byte write followed by a 5-byte one must leave exactly "short", with no tail of the
    // old content. The folder must hold only r.ACC, hidden files included, so no scratch file is
    // left behind.
    writeWholeFile(path, QByteArray(5000, 'a'));
    writeWholeFile(path, "short");
    QCOMPARE(readWholeFile(path), QByteArray("short"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("r.ACC")});
}

void TestPlatform::failedWriteLeavesOldFileAndNoScratch()
{
    QTemporaryDir dir;
    // A folder standing where the file should go: the write must fail and leave it be.
    QDir(dir.path()).mkdir(QStringLiteral("r.ACC"));
    try {
        writeWholeFile(dir.path() + QStringLiteral("/r.ACC"), "new");
        QFAIL("writing over a folder must fail");
    } catch (const RunError& e) {
        QVERIFY(e.number() == 75 || e.number() == 70);
    }
    QVERIFY(QFileInfo(dir.path() + QStringLiteral("/r.ACC")).isDir());
    // Even after the failure, no scratch file is left in the folder, hidden ones included.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    try {
        // A missing parent folder gives error 76, unlike the case of a folder standing in the
        // file's place.
        writeWholeFile(dir.path() + QStringLiteral("/missing/r.ACC"), "new");
        QFAIL("writing into a missing folder must fail");
    } catch (const RunError& e) {
        QCOMPARE(e.number(), 76);
    }
}

void TestPlatform::readAndDeleteReportMissingFiles()
{
    QTemporaryDir dir;
    // The unary + turns each capture-less lambda into a plain function pointer so that both share
    // one type in the list. Reading a missing file and deleting one must both raise 53.
    for (auto op : {+[](const QString& p) { readWholeFile(p); }, +[](const QString& p) { deleteFile(p); }}) {
        try {
            op(dir.path() + QStringLiteral("/none.ACC"));
            QFAIL("a missing file must fail");
        } catch (const RunError& e) {
            QCOMPARE(e.number(), 53);
        }
    }
}

void TestPlatform::dataFolderKeepsItsPathWhenTheNewOneIsMissing()
{
    QTemporaryDir dir;
    DataFolder folder(dir.path());
    const QString before = folder.path();
    // The path ends in a separator, so file paths are formed by plain appending, as the next check
    // shows.
    QVERIFY(before.endsWith(QDir::separator()));
    QCOMPARE(folder.filePath(QStringLiteral("1.ACC")), before + QStringLiteral("1.ACC"));
    try {
        // makeCurrent on a missing folder throws 76 and keeps the old path. An existing folder is
        // taken in native form with a trailing separator added.
        folder.makeCurrent(dir.path() + QStringLiteral("/nope"));
        QFAIL("a missing folder must fail");
    } catch (const RunError& e) {
        QCOMPARE(e.number(), 76);
    }
    QCOMPARE(folder.path(), before);
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    folder.makeCurrent(dir.path() + QStringLiteral("/sub"));
    QCOMPARE(folder.path(), QDir::toNativeSeparators(dir.path() + QStringLiteral("/sub/")));
}

void TestPlatform::errorMessageText()
{
    // messageText gives "Error : <number> - <description>", the same form found after "Attention!
    // |" in the location window's logged messages.
    QCOMPARE(RunError(53, QStringLiteral("File not found")).messageText(),
             QStringLiteral("Error : 53 - File not found"));
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
