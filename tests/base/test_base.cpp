// Text encoding, the field reader, file patterns and listing, atomic writes and the
// data folder.
#include "base/DataFolder.h"
#include "text/FieldReader.h"
#include "base/FileAccess.h"
#include "base/FileListing.h"
#include "base/RunError.h"
#include "text/Text8Bit.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <QScopeGuard>

#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace quenlark;
using quenlark::test::FullDisk;

// Tests for the text, file and error helpers, run under a GUI-less main. Tests that need POSIX
// calls skip themselves off Unix, and those on access times or disk waits skip themselves off
// Linux.
class TestBase : public QObject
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
    void listingSkipsPipesDevicesAndLinksToThem();
    void readingRefusesWhatIsNotAnOrdinaryFile_data();
    void readingRefusesWhatIsNotAnOrdinaryFile();
    void readingTheStartOfAFile();
    void smallFileReader_data();
    void smallFileReader();
    void readingLeavesTheAccessTimeAlone();
    void anotherUsersFileIsReadAllTheSame();
    void readingTellsAWaitForTheDisk();
    void writingThatTakesNoByteIsADiskFull();
    void atomicWriteReplacesWholeFile();
    void atomicWriteReplacesALinkNotItsTarget();
    void failedWriteLeavesOldFileAndNoScratch();
    void writeOnAFullDiskChangesNothing_data();
    void writeOnAFullDiskChangesNothing();
    void readAndDeleteReportMissingFiles();
    void dataFolderKeepsItsPathWhenTheNewOneIsMissing();
    void errorMessageText();
    void systemErrorNumbers_data();
    void systemErrorNumbers();
};

// asWindows1252 says which form encode8Bit must pick: true for one byte per character and no mark,
// false for UTF-8 opened by the bytes EF BB BF.
void TestBase::textRoundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asWindows1252");
    QTest::newRow("ascii") << QStringLiteral("Car\r\nBlue, \"fast\" ~") << true;
    QTest::newRow("latin") << QStringLiteral("café Müller straße") << true;
    QTest::newRow("euro and quotes") << QStringLiteral("€ “quoted” – dash") << true;
    // The characters U+0081 and U+009D still go out as one byte each and come back unchanged.
    QTest::newRow("undefined bytes as C1") << QStringLiteral("a\u0081b\u009Dc") << true;
    // In Windows-1252 these would be the bytes C3 A9, which read back as UTF-8 "é".
    QTest::newRow("looks like utf-8") << QStringLiteral("Ã©") << false;
    QTest::newRow("outside the code page") << QStringLiteral("日本語 and Ελληνικά") << false;
    QTest::newRow("emoji") << QStringLiteral("note 😀 ok") << false;
    // Empty text encodes to no bytes at all, with no mark.
    QTest::newRow("empty") << QString() << true;
    // A text of its own that begins with the character a byte-order mark stands for.
    QTest::newRow("begins with U+FEFF") << QStringLiteral("\uFEFFnote") << false;
    // This encodes as a mark followed by the bytes of two more; decoding must strip the first mark
    // only, to give both characters back.
    QTest::newRow("begins with two U+FEFF") << QStringLiteral("\uFEFF\uFEFF") << false;
}

// Each row must survive encode then decode unchanged, and the mark must appear exactly when
// Windows-1252 cannot hold the text.
void TestBase::textRoundTrip()
{
    QFETCH(QString, text);
    QFETCH(bool, asWindows1252);
    const QByteArray bytes = encode8Bit(text);
    QCOMPARE(decode8Bit(bytes), text);
    QCOMPARE(bytes.startsWith("\xEF\xBB\xBF"), !asWindows1252);
    // text.size() counts UTF-16 units, so in the one-byte form each unit must become exactly one
    // byte.
    if (asWindows1252)
        QCOMPARE(bytes.size(), text.size());
}

void TestBase::windows1252FromElsewhere()
{
    // Bytes that are not valid UTF-8 and carry no mark are read as Windows-1252, each byte
    // becoming the character shown in the expected string; this is how a file written elsewhere in
    // that code page reads.
    QCOMPARE(decode8Bit(QByteArray("caf\xE9 \x80 \x93x\x94 \x9F")), QStringLiteral("café € “x” Ÿ"));
}

void TestBase::utf8WithoutBomReadsAsUtf8()
{
    // Valid UTF-8 without a mark is read as UTF-8; with the mark, the three mark bytes are dropped
    // and the rest is read as UTF-8.
    QCOMPARE(decode8Bit(QByteArray("caf\xC3\xA9")), QStringLiteral("café"));
    QCOMPARE(decode8Bit(QByteArray("\xEF\xBB\xBF\xE6\x97\xA5")), QStringLiteral("日"));
}

void TestBase::fieldReader_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("failsAt"); // -1: no failure after reading 'fields'
    // A quoted field may hold CR LF; the line end after the closing quote only separates fields.
    QTest::newRow("record") << QStringLiteral("\"Car\"\r\n\"Blue\r\nFast\"\r\n")
                            << QStringList{QStringLiteral("Car"), QStringLiteral("Blue\r\nFast")} << 2;
    // A pair of quotes gives an empty field, which still counts, so reading stops after two
    // fields.
    QTest::newRow("empty body") << QStringLiteral("\"S\"\r\n\"\"\r\n")
                                << QStringList{QStringLiteral("S"), QString()} << 2;
    QTest::newRow("commas inside quotes")
        << QStringLiteral("\"a, b\",\"c\"") << QStringList{QStringLiteral("a, b"), QStringLiteral("c")} << 2;
    // Blanks before a field, at the start or after a line end, are skipped.
    QTest::newRow("blanks before fields") << QStringLiteral("   \"x\"\r\n  \"y\"")
                                          << QStringList{QStringLiteral("x"), QStringLiteral("y")} << 2;
    // An unquoted field runs to the next comma or line end; the blank after the comma is dropped
    // and the backslashes are kept.
    QTest::newRow("unquoted to comma and line end")
        << QStringLiteral("C:\\Notes\\, more\r\nnext")
        << QStringList{QStringLiteral("C:\\Notes\\"), QStringLiteral("more"), QStringLiteral("next")} << 3;
    // With no closing quote, the field takes everything to the end of the text, line break
    // included.
    QTest::newRow("missing closing quote runs to the end")
        << QStringLiteral("\"open\r\nend") << QStringList{QStringLiteral("open\r\nend")} << 1;
    QTest::newRow("one field only") << QStringLiteral("\"only\"\r\n") << QStringList{QStringLiteral("only")}
                                    << 1;
    // Empty text has no field, so the very first next() throws.
    QTest::newRow("nothing") << QString() << QStringList{} << 0;
    // A bare line feed ends a field just as CR LF does.
    QTest::newRow("bare line feeds") << QStringLiteral("\"a\"\n\"b\"\n")
                                     << QStringList{QStringLiteral("a"), QStringLiteral("b")} << 2;
}

// Each expected field is read in turn, then one more next() must throw error 62, whose description
// names the file passed to the reader.
void TestBase::fieldReader()
{
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    QFETCH(int, failsAt);
    FieldReader reader(text, QStringLiteral("f.acc"));
    for (const QString& expected : fields)
        QCOMPARE(reader.next(), expected);
    // Keeps each row honest: failsAt must equal the number of fields listed.
    QCOMPARE(fields.size(), failsAt);
    try {
        reader.next();
        QFAIL("reading past the last field must fail");
    } catch (const RunError& e) {
        QCOMPARE(e.number(), 62);
        QVERIFY(e.description().contains(QStringLiteral("f.acc")));
    }
}

void TestBase::filePattern_data()
{
    // A pattern is matched against the name's part after its last dot, ignoring case, with *
    // standing for any run of characters.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    const QString records = QStringLiteral("*.ac*");
    QTest::newRow("record C") << records << QStringLiteral("09132301855.ACC") << true;
    QTest::newRow("record lower p") << records << QStringLiteral("09132301855.acp") << true;
    QTest::newRow("extension ac") << records << QStringLiteral("x.ac") << true;
    QTest::newRow("extension acme") << records << QStringLiteral("notes.acme") << true;
    // The extension must begin with "ac", so an encrypted EACC file is not a plain record.
    QTest::newRow("encrypted") << records << QStringLiteral("09132301855.EACC") << false;
    QTest::newRow("txt") << records << QStringLiteral("readme.txt") << false;
    // Only the last extension counts: "a.acc.txt" ends in txt.
    QTest::newRow("ac inside, not last") << records << QStringLiteral("a.acc.txt") << false;
    // A name with no dot has no extension and fails "*.ac*".
    QTest::newRow("no dot") << records << QStringLiteral("ACC") << false;
    QTest::newRow("flagged only P") << QStringLiteral("*.acp") << QStringLiteral("1.ACP") << true;
    QTest::newRow("flagged only not C") << QStringLiteral("*.acp") << QStringLiteral("1.ACC") << false;
    // Without a star the extension must match whole, so ACPX is refused.
    QTest::newRow("flagged only not longer") << QStringLiteral("*.acp") << QStringLiteral("1.ACPX") << false;
    QTest::newRow("encrypted pattern") << QStringLiteral("*.EAC*") << QStringLiteral("1.eacp") << true;
    // "*.*" takes every name, even one with no dot.
    QTest::newRow("all files") << QStringLiteral("*.*") << QStringLiteral("anything") << true;
}

void TestBase::filePattern()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(FilePattern(pattern).matches(name), matches);
}

// Only visible ordinary files that match are listed: the dot-file .3.ACC and the folder 5.ACC are
// left out, though both are named like records.
void TestBase::listingTakesOrdinaryVisibleFilesOnly()
{
    QTemporaryDir dir;
    const QString d = dir.path() + u'/';
    for (const char* name : {"1.ACC", "2.acp", ".3.ACC", "4.txt"})
        QFile(d + QLatin1String(name)).open(QIODevice::WriteOnly);
    QDir(d).mkdir(QStringLiteral("5.ACC"));
    QStringList names = listFiles(d, FilePattern::records());
    // listFiles promises no order, so the names are sorted before comparing.
    names.sort();
    QCOMPARE(names, (QStringList{QStringLiteral("1.ACC"), QStringLiteral("2.acp")}));
    // anyFileMatches answers whether at least one file in the folder fits the pattern.
    QVERIFY(anyFileMatches(d, FilePattern(QStringLiteral("*.txt"))));
    QVERIFY(!anyFileMatches(d, FilePattern(QStringLiteral("*.EAC*"))));
}

void TestBase::listingAMissingFolderFails()
{
    QTemporaryDir dir;
    try {
        // A folder that does not exist gives error 76, not an empty list.
        listFiles(dir.path() + QStringLiteral("/gone/"), FilePattern::records());
        QFAIL("listing a missing folder must fail");
    } catch (const RunError& e) {
        QCOMPARE(e.number(), 76);
    }
}

namespace {

// A folder with one of every kind of thing that is not an ordinary file, each under a
// record name, beside an ordinary record and a link to one outside the folder.
struct OddFolder
{
    // Removed with everything inside it when the struct goes out of scope.
    QTemporaryDir root;
    // Both paths end in a slash so that names can be appended directly; make() creates the
    // folders.
    QString folder = root.path() + QStringLiteral("/data/");
    QString outside = root.path() + QStringLiteral("/outside/");

    // Each step runs only while ok is still true, so the first failure stops the rest and make()
    // returns false. Off Unix, only the folders and the two plain files are made.
    bool make()
    {
        // A folder named like a record, inside the data folder.
        QDir(root.path()).mkpath(QStringLiteral("data/sub.ACC"));
        QDir(root.path()).mkpath(QStringLiteral("outside/folder"));
        bool ok = true;
        const auto write = [&](const QString& path, const QByteArray& bytes) {
            QFile f(path);
            ok = ok && f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        // plain.ACC is ten bytes: subject "a" and body "b", each quoted and ended by CR LF. Later
        // tests rely on that size.
        write(folder + QStringLiteral("plain.ACC"), "\"a\"\r\n\"b\"\r\n");
        // The file outside has a record's shape too, so a link to it reads as subject "c" and body
        // "d".
        write(outside + QStringLiteral("file.txt"), "\"c\"\r\n\"d\"\r\n");
#ifdef Q_OS_UNIX
        // A named pipe in the data folder with a record's name; opening it for reading with no
        // writer would wait.
        ok = ok && ::mkfifo(QFile::encodeName(folder + QStringLiteral("pipe.ACC")).constData(), 0600) == 0;
        ok = ok && ::mkfifo(QFile::encodeName(outside + QStringLiteral("pipe")).constData(), 0600) == 0;
        // A link inside the folder that leads to the pipe outside it.
        ok = ok && QFile::link(outside + QStringLiteral("pipe"), folder + QStringLiteral("linkToPipe.ACC"));
        // A link to a device whose reading never ends.
        ok = ok && QFile::link(QStringLiteral("/dev/urandom"), folder + QStringLiteral("linkToDevice.ACC"));
        ok = ok &&
             QFile::link(outside + QStringLiteral("folder"), folder + QStringLiteral("linkToFolder.ACC"));
        ok = ok &&
             QFile::link(outside + QStringLiteral("file.txt"), folder + QStringLiteral("linkToFile.ACC"));
#endif
        return ok;
    }
};

} // namespace

void TestBase::listingSkipsPipesDevicesAndLinksToThem()
{
#ifndef Q_OS_UNIX
    QSKIP("pipes and device links are made with POSIX calls");
#endif
    OddFolder odd;
    QVERIFY(odd.make());
    // A link whose target does not exist must be skipped too, without failing the listing.
    QVERIFY(QFile::link(odd.outside + QStringLiteral("gone"), odd.folder + QStringLiteral("dangling.ACC")));
    QStringList names = listFiles(odd.folder, FilePattern::records());
    names.sort();
    // Of everything in the folder, only the plain record and the link to an ordinary file are
    // listed.
    QCOMPARE(names, (QStringList{QStringLiteral("linkToFile.ACC"), QStringLiteral("plain.ACC")}));
    // No entry is named with ACCX, so the pipes, links and folder must not make anyFileMatches
    // report a match.
    QVERIFY(!anyFileMatches(odd.folder, FilePattern(QStringLiteral("*.ACCX"))));
}

void TestBase::readingRefusesWhatIsNotAnOrdinaryFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("a pipe") << "pipe.ACC";
    QTest::newRow("a link to a pipe") << "linkToPipe.ACC";
    QTest::newRow("a link to a device") << "linkToDevice.ACC";
    QTest::newRow("a link to a folder") << "linkToFolder.ACC";
    QTest::newRow("a folder") << "sub.ACC";
    // This entry is made by the test itself, not by OddFolder.
    QTest::newRow("a sparse file of 100 GB") << "huge.ACC";
}

void TestBase::readingRefusesWhatIsNotAnOrdinaryFile()
{
#ifndef Q_OS_UNIX
    QSKIP("pipes and device links are made with POSIX calls");
#endif
    QFETCH(QString, name);
    OddFolder odd;
    QVERIFY(odd.make());
    QFile huge(odd.folder + QStringLiteral("huge.ACC"));
    // Resized to 100 << 30 bytes (100 GiB) without writing them, so the file is sparse and takes
    // almost no disk.
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(Q_INT64_C(100) << 30));
    huge.close();
    // A pipe without a writer would block an ordinary open for good, a device would be
    // read until the memory ran out, the sparse file would be allocated whole.
    try {
        readWholeFile(odd.folder + name);
        QFAIL("the file must be refused");
    } catch (const FileNotRead& e) {
        // Every refusal is FileNotRead with number 75; its text holds the native path and ends
        // with "it was not read".
        QCOMPARE(e.number(), 75);
        QVERIFY2(e.description().contains(QDir::toNativeSeparators(odd.folder + name)),
                 qPrintable(e.description()));
        QVERIFY2(e.description().endsWith(QStringLiteral("it was not read")), qPrintable(e.description()));
    }
    // readWholeFile still follows a link to an ordinary file and returns the bytes of the file
    // outside.
    QCOMPARE(readWholeFile(odd.folder + QStringLiteral("linkToFile.ACC")), QByteArray("\"c\"\r\n\"d\"\r\n"));
}

void TestBase::readingTheStartOfAFile()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/long.dat");
    QFile f(path);
    // The file is 1 << 20 bytes of 'a' and a final 'b': 1048577 bytes in all.
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(QByteArray(1 << 20, 'a') + 'b') == (1 << 20) + 1);
    f.close();
    qint64 size = 0;
    // readFileStart gives only the first 10 bytes but reports the whole size through its last
    // argument.
    QCOMPARE(readFileStart(path, 10, &size), QByteArray(10, 'a'));
    QCOMPARE(size, (1 << 20) + 1);
    // A limit of 2 << 20 lies past the end, so the whole file comes back, the final 'b' included.
    QCOMPARE(readFileStart(path, 2 << 20), QByteArray(1 << 20, 'a') + 'b');
    // The whole file at exactly its size is read; one byte less is refused.
    QCOMPARE(readWholeFile(path, (1 << 20) + 1).size(), (1 << 20) + 1);
    QVERIFY_THROWS_EXCEPTION(FileNotRead, readWholeFile(path, 1 << 20));
}

// Declared so that the enum can be a QTest data column.
Q_DECLARE_METATYPE(quenlark::SmallFileFound)

void TestBase::smallFileReader_data()
{
    // maxBytes caps the file size. A headBytes of -1 reads the whole file; otherwise just that
    // many first bytes are read. oneNameOnly refuses a file with more than one hard link.
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("maxBytes");
    QTest::addColumn<qint64>("headBytes");
    QTest::addColumn<bool>("oneNameOnly");
    QTest::addColumn<SmallFileFound>("found");
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray plain("\"a\"\r\n\"b\"\r\n");
    using F = SmallFileFound;
    QTest::newRow("an ordinary file")
        << "plain.ACC" << qint64(100) << qint64(-1) << false << F::Read << plain;
    // plain.ACC is ten bytes, so a cap of 10 admits it and a cap of 9 refuses it.
    QTest::newRow("exactly at the cap")
        << "plain.ACC" << qint64(10) << qint64(-1) << false << F::Read << plain;
    QTest::newRow("one byte over the cap")
        << "plain.ACC" << qint64(9) << qint64(-1) << false << F::TooLarge << QByteArray();
    // The cap is judged on the file's size, so wanting only three bytes does not get a too-large
    // file read.
    QTest::newRow("over the cap, head only")
        << "plain.ACC" << qint64(9) << qint64(3) << false << F::TooLarge << QByteArray();
    QTest::newRow("the head") << "plain.ACC" << qint64(100) << qint64(3) << false << F::Read << plain.left(3);
    // A head past the end gives the whole file.
    QTest::newRow("a head longer than the file")
        << "plain.ACC" << qint64(100) << qint64(50) << false << F::Read << plain;
    QTest::newRow("nothing") << "gone.ACC" << qint64(100) << qint64(-1) << false << F::Missing
                             << QByteArray();
    // A folder is Foreign, not Missing.
    QTest::newRow("a folder") << "sub.ACC" << qint64(100) << qint64(-1) << false << F::Foreign
                              << QByteArray();
    // second.ACC is a second hard link to plain.ACC, made in smallFileReader; it is read unless
    // oneNameOnly is set.
    QTest::newRow("a second name") << "second.ACC" << qint64(100) << qint64(-1) << false << F::Read << plain;
    QTest::newRow("a second name, one name only")
        << "second.ACC" << qint64(100) << qint64(-1) << true << F::Foreign << QByteArray();
    // Unlike readWholeFile, this reader follows no link, so even a link to an ordinary file is
    // Foreign.
    QTest::newRow("a link to a file")
        << "linkToFile.ACC" << qint64(100) << qint64(-1) << false << F::Foreign << QByteArray();
    QTest::newRow("a pipe") << "pipe.ACC" << qint64(100) << qint64(-1) << false << F::Foreign << QByteArray();
    QTest::newRow("a link to a pipe")
        << "linkToPipe.ACC" << qint64(100) << qint64(-1) << false << F::Foreign << QByteArray();
    QTest::newRow("a link to a device")
        << "linkToDevice.ACC" << qint64(100) << qint64(-1) << false << F::Foreign << QByteArray();
}

// The one reader of small files: no link is followed, nothing but an ordinary file is
// read, and a file over the cap is refused unread, whether the folder is open or not.
void TestBase::smallFileReader()
{
#ifndef Q_OS_UNIX
    QSKIP("pipes, device links and second names are made with POSIX calls");
#else
    QFETCH(QString, name);
    QFETCH(qint64, maxBytes);
    QFETCH(qint64, headBytes);
    QFETCH(bool, oneNameOnly);
    QFETCH(SmallFileFound, found);
    QFETCH(QByteArray, bytes);
    OddFolder odd;
    QVERIFY(odd.make());
    // The extra name gives plain.ACC a link count of 2, which is checked below.
    QVERIFY(::link(QFile::encodeName(odd.folder + QStringLiteral("plain.ACC")).constData(),
                   QFile::encodeName(odd.folder + QStringLiteral("second.ACC")).constData()) == 0);
    // O_DIRECTORY makes the open fail if the path is not a folder; O_CLOEXEC keeps the descriptor
    // out of any program the process executes.
    const int folderFd =
        ::open(QFile::encodeName(odd.folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QVERIFY(folderFd >= 0);
    // The guard closes the descriptor on every way out, including a failed check that returns
    // early.
    const auto closeFolder = qScopeGuard([folderFd] { ::close(folderFd); });
    // Each row runs twice: once relative to the open folder descriptor, and once with -1, the
    // folder not open.
    for (const int at : {folderFd, -1}) {
        // Filled beforehand, so a Read that appended to the buffer instead of replacing it would
        // fail the comparison.
        QByteArray read("left from before");
        FileVersion version;
        std::optional<RunError> failure;
        const SmallFileFound got =
            readSmallFile(at, odd.folder, name, {maxBytes, headBytes, oneNameOnly}, read, &version, &failure);
        QCOMPARE(got, found);
        // None of these outcomes counts as a failure: a missing, foreign or too-large file is told
        // by the returned value alone.
        QVERIFY(!failure);
        if (found != SmallFileFound::Read)
            continue;
        QCOMPARE(read, bytes);
        // The version gives the file's size of 10 even when only the first 3 bytes were read.
        QCOMPARE(version.size, qint64(10));
        QVERIFY(version.inode != 0);
        QCOMPARE(version.links, quint64(2)); // plain.ACC and second.ACC
    }
#endif
}

// Reading a record writes nothing back to the disk, not even the time it was read.
void TestBase::readingLeavesTheAccessTimeAlone()
{
#ifndef Q_OS_LINUX
    QSKIP("the access time is left alone where the system has a way to ask for it (Linux)");
#else
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    writeWholeFile(folder + QStringLiteral("a.ACC"), "\"a\"\r\n\"b\"\r\n");
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("a.ACC"));
    // Read last before it was last written: any reading that counts moves the time.
    const auto backdate = [&] {
        // The access time is set two hours back and the modification time one hour back. With the
        // access time older than the last write, a read the system counts updates it, as under the
        // usual relatime rule.
        const timespec times[2] = {{::time(nullptr) - 7200, 0}, {::time(nullptr) - 3600, 0}};
        // Flags 0 sets the times on the file itself, following links; the call must succeed.
        QCOMPARE(::utimensat(AT_FDCWD, path.constData(), times, 0), 0);
    };
    // Returns the access time in whole seconds, or -1 if stat fails.
    const auto readAt = [&] {
        struct stat st
        {
        };
        return ::stat(path.constData(), &st) == 0 ? st.st_atim.tv_sec : -1;
    };
    backdate();
    const auto before = readAt();
    {
        // An ordinary read comes first, to learn whether this file system records access times at
        // all; if it does not, the test can prove nothing and skips.
        const int fd = ::open(path.constData(), O_RDONLY);
        char c = 0;
        QCOMPARE(::read(fd, &c, 1), ssize_t(1));
        ::close(fd);
    }
    if (readAt() == before)
        QSKIP("this file system keeps no access times");
    // Set back again, so the ordinary read above leaves no trace.
    backdate();
    QByteArray bytes;
    std::optional<RunError> failure;
    QCOMPARE(readSmallFile(-1, folder, QStringLiteral("a.ACC"), {100, -1, false}, bytes, nullptr, &failure),
             SmallFileFound::Read);
    QCOMPARE(bytes, QByteArray("\"a\"\r\n\"b\"\r\n"));
    // The time stays where backdate put it, so readSmallFile read the file without moving it.
    QCOMPARE(readAt(), before);
#endif
}

// Only a file's owner may read it without moving its access time: another user's record
// in a shared folder is read the ordinary way.
void TestBase::anotherUsersFileIsReadAllTheSame()
{
#ifndef Q_OS_LINUX
    QSKIP("the access time is left alone only on Linux");
#else
    // Only root can switch the child to the second user below.
    if (::geteuid() != 0)
        QSKIP("needs root, to read as a second user (nobody)");
    QTemporaryDir dir;
    // Owner rwx and others r-x, so the second user may enter and list the folder but not write in
    // it.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                  QFileDevice::ExeOther));
    const QString folder = dir.path() + u'/';
    writeWholeFile(folder + QStringLiteral("a.ACC"), "\"a\"\r\n\"b\"\r\n");
    // The record is owned by root and readable by others.
    QVERIFY(QFile::setPermissions(folder + QStringLiteral("a.ACC"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    // The child reads as the second user, and its exit code carries the result: 2 if the switch
    // failed, 1 on a wrong result, 0 on success. It ends with _exit, so it never unwinds its
    // copies of the parent's objects, such as the temporary folder.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // The group is changed before the user, since once the process is no longer root it can no
        // longer change its group.
        if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        QByteArray bytes;
        const SmallFileFound found =
            readSmallFile(-1, folder, QStringLiteral("a.ACC"), {100, -1, false}, bytes, nullptr, nullptr);
        ::_exit(found == SmallFileFound::Read && bytes == "\"a\"\r\n\"b\"\r\n" ? 0 : 1);
    }
    int status = 0;
    // The parent waits for that child and needs a normal exit with code 0.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
#endif
}

// Asked to, the reader tells whether a file's bytes had to come from the disk: the start
// lets all its readers in on that word, where a fast disk answers too soon to be told by
// the time a read takes.
void TestBase::readingTellsAWaitForTheDisk()
{
#ifndef Q_OS_LINUX
    QSKIP("the system tells a wait for the disk on Linux only");
#else
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    // A quoted subject and a quoted body of 20000 'b': 20009 bytes, spread over several pages.
    const QByteArray text = "\"a\"\r\n\"" + QByteArray(20000, 'b') + "\"\r\n";
    writeWholeFile(folder + QStringLiteral("a.ACC"), text);
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("a.ACC"));
    // waited is cleared before each read and handed to the reader through rule.waitedForDisk. Any
    // result other than Read gives empty bytes, which fails the comparison.
    const auto readTelling = [&](bool& waited) {
        QByteArray bytes;
        waited = false;
        SmallFileRule rule;
        rule.maxBytes = 1 << 20;
        rule.waitedForDisk = &waited;
        const SmallFileFound found =
            readSmallFile(-1, folder, QStringLiteral("a.ACC"), rule, bytes, nullptr, nullptr);
        return found == SmallFileFound::Read ? bytes : QByteArray();
    };
    bool waited = true;
    QCOMPARE(readTelling(waited), text);
    QVERIFY(!waited); // just written: in memory
    // Out of memory: written to the disk, then its cached pages dropped.
    {
        const int fd = ::open(path.constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        // The file is written to the disk first, since dirty pages cannot be dropped; the advice
        // then drops the clean cached pages.
        QCOMPARE(::fdatasync(fd), 0);
        QCOMPARE(::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED), 0);
        ::close(fd);
    }
    // Whether the first page is really out of memory now (the system may keep it).
    bool resident = true;
    {
        const int fd = ::open(path.constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        // mmap and mincore tell whether the first page is in memory: bit 0 of the returned byte is
        // set for a resident page.
        void* map = ::mmap(nullptr, size_t(text.size()), PROT_READ, MAP_SHARED, fd, 0);
        QVERIFY(map != MAP_FAILED);
        unsigned char page = 1;
        QCOMPARE(::mincore(map, 1, &page), 0);
        resident = (page & 1) != 0;
        ::munmap(map, size_t(text.size()));
        ::close(fd);
    }
    if (resident)
        QSKIP("the system kept the file's pages in memory");
    // The first read after the drop must report a wait for the disk; the one after it finds the
    // pages cached again.
    QCOMPARE(readTelling(waited), text);
    QVERIFY(waited);
    QCOMPARE(readTelling(waited), text);
    QVERIFY(!waited); // in memory again
#endif
}

namespace {

// A file whose every write takes no byte and reports no error.
class NoRoomFile : public QFile
{
public:
    using QFile::QFile;

protected:
    // Returning 0 tells QFile that nothing was written, with no error set.
    qint64 writeData(const char*, qint64) override { return 0; }
};

} // namespace

// A write that takes no byte and tells no error would otherwise be tried for ever (or
// reported as an unknown error): it is a full disk.
void TestBase::writingThatTakesNoByteIsADiskFull()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/copy.ACC");
    NoRoomFile out(path);
    // Unbuffered, so each write reaches writeData at once instead of waiting in a buffer.
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    try {
        // writeAll must turn the zero-byte write into error 61. Its text has no "unchanged" part,
        // unlike a failed writeWholeFile on a full disk.
        writeAll(out, QByteArray("\"a\"\r\n\"b\"\r\n"), path);
        QFAIL("the write must fail");
    } catch (const RunError& e) {
        QCOMPARE(e.number(), 61);
        QCOMPARE(e.description(), QStringLiteral("Disk full: ") + QDir::toNativeSeparators(path));
    }
}

void TestBase::atomicWriteReplacesWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/r.ACC");
    // A long file replaced by a short one must keep no tail of the old bytes.
    writeWholeFile(path, QByteArray(5000, 'a'));
    writeWholeFile(path, "short");
    QCOMPARE(readWholeFile(path), QByteArray("short"));
    // Hidden is included so that a hidden leftover file would show up too.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("r.ACC")});
}

void TestBase::atomicWriteReplacesALinkNotItsTarget()
{
#ifndef Q_OS_UNIX
    QSKIP("links are made with POSIX calls");
#else
    QTemporaryDir dir;
    const QString outside = dir.path() + QStringLiteral("/outside.txt");
    writeWholeFile(outside, "kept");
    // soft.ACC is a symbolic link, and hard.ACC is a second hard name of the same file outside.
    QVERIFY(QFile::link(outside, dir.path() + QStringLiteral("/soft.ACC")));
    QCOMPARE(::link(QFile::encodeName(outside).constData(),
                    QFile::encodeName(dir.path() + QStringLiteral("/hard.ACC")).constData()),
             0);
    for (const char* name : {"/soft.ACC", "/hard.ACC"}) {
        const QString path = dir.path() + QLatin1String(name);
        // Writing through either name must put a new file there; a write into the existing file
        // would change outside.txt as well.
        writeWholeFile(path, "new");
        QCOMPARE(readWholeFile(path), QByteArray("new"));
        // soft.ACC is now an ordinary file of its own.
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(readWholeFile(outside), QByteArray("kept"));
    }
    // Deleting a link removes the link alone.
    deleteFile(dir.path() + QStringLiteral("/soft.ACC"));
    // The loop left soft.ACC an ordinary file, which the first deleteFile removed. The link is
    // made again so that the second deleteFile removes a real link.
    QVERIFY(QFile::link(outside, dir.path() + QStringLiteral("/soft.ACC")));
    deleteFile(dir.path() + QStringLiteral("/soft.ACC"));
    QVERIFY(!QFileInfo(dir.path() + QStringLiteral("/soft.ACC")).isSymLink());
    QCOMPARE(readWholeFile(outside), QByteArray("kept"));
#endif
}

void TestBase::failedWriteLeavesOldFileAndNoScratch()
{
    QTemporaryDir dir;
    // A folder standing where the file should go: the write must fail and leave it be.
    QDir(dir.path()).mkdir(QStringLiteral("r.ACC"));
    try {
        writeWholeFile(dir.path() + QStringLiteral("/r.ACC"), "new");
        QFAIL("writing over a folder must fail");
    } catch (const RunError& e) {
        // Either 75 or 70 is accepted here.
        QVERIFY(e.number() == 75 || e.number() == 70);
    }
    QVERIFY(QFileInfo(dir.path() + QStringLiteral("/r.ACC")).isDir());
    // No file is left in the folder. The folder r.ACC is not a file, so any scratch file the write
    // made has been removed.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    try {
        writeWholeFile(dir.path() + QStringLiteral("/missing/r.ACC"), "new");
        QFAIL("writing into a missing folder must fail");
    } catch (const RunError& e) {
        // A missing folder on the way gives error 76.
        QCOMPARE(e.number(), 76);
    }
}

void TestBase::writeOnAFullDiskChangesNothing_data()
{
    QTest::addColumn<QByteArray>("old"); // empty: no file before
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("bytesFree");
    // The old file is replaced by a smaller one with no room at all.
    QTest::newRow("a small file replaced, nothing free")
        << QByteArray(7669, 'o') << QByteArray(200, 'n') << qint64(0);
    // The failure comes after the first 4096 bytes went in.
    QTest::newRow("replaced, 4 KB free") << QByteArray(7669, 'o') << QByteArray(7669, 'n') << qint64(4096);
    // With no old file, the failed write must leave the folder empty.
    QTest::newRow("a new file, nothing free") << QByteArray() << QByteArray(100, 'n') << qint64(0);
    // A 64 KiB file with 8 KiB free fails partway through.
    QTest::newRow("a new large file, 8 KB free")
        << QByteArray() << QByteArray(64 * 1024, 'n') << qint64(8192);
}

void TestBase::writeOnAFullDiskChangesNothing()
{
    QUENLARK_REQUIRE_FULL_DISK();
    QFETCH(QByteArray, old);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, bytesFree);
    FullDisk disk;
    QVERIFY(disk.isValid());
    const QString folder = disk.path() + QStringLiteral("/data");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + QStringLiteral("/09132301855.ACC");
    // The old file is written while there is still room.
    if (!old.isEmpty())
        writeWholeFile(path, old);
    // Fills the disk until bytesFree bytes remain.
    QVERIFY(disk.fill(bytesFree));
    try {
        writeWholeFile(path, bytes);
        QFAIL("the write must fail on a full disk");
    } catch (const RunError& e) {
        QCOMPARE(e.number(), 61);
        // A failed writeWholeFile says the file "was not written and is unchanged".
        QCOMPARE(e.description(), QStringLiteral("Disk full: ") + QDir::toNativeSeparators(path) +
                                      QStringLiteral(" was not written and is unchanged"));
    }
    // Only the old file, or nothing at all, may remain; no scratch file is left behind.
    const QStringList left = old.isEmpty() ? QStringList{} : QStringList{QStringLiteral("09132301855.ACC")};
    QCOMPARE(FullDisk::namesIn(folder), left);
    if (!old.isEmpty())
        QCOMPARE(readWholeFile(path), old);
    // With room again the same write goes through.
    disk.release();
    // With the space released, the same write succeeds, so the earlier failure came from the lack
    // of room.
    writeWholeFile(path, bytes);
    QCOMPARE(readWholeFile(path), bytes);
    QCOMPARE(FullDisk::namesIn(folder), QStringList{QStringLiteral("09132301855.ACC")});
}

void TestBase::readAndDeleteReportMissingFiles()
{
    QTemporaryDir dir;
    // The unary + turns both lambdas into plain function pointers, so they share one type in the
    // list.
    for (auto op : {+[](const QString& p) { readWholeFile(p); }, +[](const QString& p) { deleteFile(p); }}) {
        try {
            op(dir.path() + QStringLiteral("/none.ACC"));
            QFAIL("a missing file must fail");
        } catch (const RunError& e) {
            // Both reading and deleting a missing file give error 53.
            QCOMPARE(e.number(), 53);
        }
    }
}

void TestBase::dataFolderKeepsItsPathWhenTheNewOneIsMissing()
{
    QTemporaryDir dir;
    DataFolder folder(dir.path());
    const QString before = folder.path();
    // The path is kept with a trailing separator, so filePath just appends the name.
    QVERIFY(before.endsWith(QDir::separator()));
    QCOMPARE(folder.filePath(QStringLiteral("1.ACC")), before + QStringLiteral("1.ACC"));
    try {
        // A folder that does not exist throws 76 and leaves the old path in place.
        folder.makeCurrent(dir.path() + QStringLiteral("/nope"));
        QFAIL("a missing folder must fail");
    } catch (const RunError& e) {
        QCOMPARE(e.number(), 76);
    }
    QCOMPARE(folder.path(), before);
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    folder.makeCurrent(dir.path() + QStringLiteral("/sub"));
    // A folder that exists becomes current, with native separators and the trailing separator.
    QCOMPARE(folder.path(), QDir::toNativeSeparators(dir.path() + QStringLiteral("/sub/")));
}

void TestBase::errorMessageText()
{
    // This is the form the start-up's boxes show, e.g. "Error : 76 - ..." for a missing folder.
    QCOMPARE(RunError(53, QStringLiteral("File not found")).messageText(),
             QStringLiteral("Error : 53 - File not found"));
}

// Declared so that RunError::Left can be a QTest data column.
Q_DECLARE_METATYPE(quenlark::RunError::Left)

void TestBase::systemErrorNumbers_data()
{
    QTest::addColumn<int>("error");
    // left says whether the message adds that the file is unchanged.
    QTest::addColumn<RunError::Left>("left");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    // Native separators, so the expected text matches on every platform.
    const QString f = QDir::toNativeSeparators(QStringLiteral("/d/a.ACC"));
    const QString unchanged = QStringLiteral(" was not written and is unchanged");
    const QString denied = QStringLiteral("Permission denied: ") + f;
    // Only the start of an error 75 text; the system's own words and a closing parenthesis follow
    // it.
    const QString access = QStringLiteral("Path/File access error: ") + f + QStringLiteral(" (");
    using L = RunError::Left;
    // Running out of room is 61, and so is running out of the user's quota where EDQUOT exists.
    QTest::newRow("full disk") << ENOSPC << L::Unsaid << 61 << QStringLiteral("Disk full: ") + f;
    QTest::newRow("full disk, unchanged")
        << ENOSPC << L::Unchanged << 61 << QStringLiteral("Disk full: ") + f + unchanged;
#ifdef EDQUOT
    QTest::newRow("quota") << EDQUOT << L::Unsaid << 61 << QStringLiteral("Disk full: ") + f;
    QTest::newRow("quota, unchanged")
        << EDQUOT << L::Unchanged << 61 << QStringLiteral("Disk full: ") + f + unchanged;
#endif
    QTest::newRow("refused") << EACCES << L::Unsaid << 70 << denied;
    QTest::newRow("not permitted, unchanged") << EPERM << L::Unchanged << 70 << denied;
    // A read-only file system is 75 when nothing is said of the file, but 70 with Unchanged. No 70
    // text carries the "unchanged" wording.
    QTest::newRow("read-only") << EROFS << L::Unsaid << 75 << access;
    QTest::newRow("read-only, unchanged") << EROFS << L::Unchanged << 70 << denied;
    QTest::newRow("device") << EIO << L::Unsaid << 75 << access;
    // A device error with Unchanged is 57 and keeps the "unchanged" wording.
    QTest::newRow("device, unchanged")
        << EIO << L::Unchanged << 57 << QStringLiteral("Device I/O error: ") + f + unchanged;
    // An errno with no closer match falls back to 75, and no "unchanged" part is added.
    QTest::newRow("other") << EINVAL << L::Unchanged << 75 << access;
}

// A failed system call is told as the classic number its error comes closest to; the
// user's quota running out is a full disk like any other.
void TestBase::systemErrorNumbers()
{
    QFETCH(int, error);
    QFETCH(RunError::Left, left);
    QFETCH(int, number);
    QFETCH(QString, description);
    const RunError e = RunError::fromErrno(error, QStringLiteral("/d/a.ACC"), left);
    QCOMPARE(e.number(), number);
    // The system's text for an errno differs between systems, so for 75 only the frame around it
    // is checked.
    if (number == 75) {
        QVERIFY2(e.description().startsWith(description), qPrintable(e.description()));
        QVERIFY(e.description().endsWith(u')'));
        // At least one character of the system's words must stand between the prefix and the ')'.
        QVERIFY(e.description().size() > description.size() + 1); // the system's own words
    } else {
        QCOMPARE(e.description(), description);
    }
    // Given a reason of its own, the call puts it inside the parentheses instead of the system's
    // words, e.g. "Path/File access error: /d/a.ACC (why)".
    const RunError told = RunError::fromErrno(error, QStringLiteral("/d/a.ACC"), left, QStringLiteral("why"));
    if (number == 75)
        QCOMPARE(told.description(), description + QStringLiteral("why)"));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, without widgets.
QTEST_GUILESS_MAIN(TestBase)
#include "test_base.moc"
