// The copy process's file work without windows: atomic copies, folder identity.
#include "copytool/CopyProcess.h"
#include "base/RunError.h"
#include "support/FullDisk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace quenlark;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // QVERIFY and QCOMPARE return only from this helper, not from the test that calls it.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// A folder of 'count' records of mixed sizes (empty, a few bytes, the usual few
// kilobytes, now and then more than one read), of both modes the copy keeps and of
// differing modification times; the same every run.
void writeMixedRecords(const QString& folder, int count)
{
    // The fixed seed yields the same sizes, bytes and names on every run.
    QRandomGenerator random(24);
    for (int i = 0; i < count; ++i) {
        // One kind in 20 is empty, one in 20 is up to 299999 bytes, the rest 1 to 8999 bytes.
        const int kind = int(random.bounded(20));
        const int size = kind == 0   ? 0
                         : kind == 1 ? int(random.bounded(300000))
                                     : int(random.bounded(1, 9000));
        QByteArray bytes(size, Qt::Uninitialized);
        for (char& c : bytes)
            c = char(random.bounded(256));
        // Names step by 7919 from 10000000000, so i = 1 gives 10000007919.ACC; every index
        // divisible by 3 ends in ACP, the rest in ACC.
        const QString name = QStringLiteral("%1.%2").arg(10000000000LL + i * 7919).arg(i % 3 ? "ACC" : "ACP");
        writeFile(folder + name, bytes);
        QFile f(folder + name);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Times step by one day and 123 ms, so their milliseconds differ and a copy that dropped
        // the fraction of a second would be caught.
        QVERIFY(f.setFileTime(QDateTime::fromMSecsSinceEpoch(1600000000000LL + i * 86400123LL, Qt::UTC),
                              QFileDevice::FileModificationTime));
        f.close();
        // Odd indices are readable and writable by the owner only, even ones also readable by
        // group and others.
        QVERIFY(QFile::setPermissions(folder + name, i % 2 ? QFile::ReadOwner | QFile::WriteOwner
                                                           : QFile::ReadOwner | QFile::WriteOwner |
                                                                 QFile::ReadGroup | QFile::ReadOther));
    }
}

// Every name in 'from' is in 'to' with the same bytes, mode and modification time.
void compareCopies(const QString& from, const QString& to, const QStringList& names)
{
    // Both folders end in a separator, so the bare name is appended.
    for (const QString& name : names) {
        QCOMPARE(readFile(to + name), readFile(from + name));
        QCOMPARE(QFileInfo(to + name).permissions(), QFileInfo(from + name).permissions());
        QCOMPARE(QFileInfo(to + name).lastModified(), QFileInfo(from + name).lastModified());
    }
}

#ifdef Q_OS_LINUX
// Copies 'source' to 'target' under a file size limit of 'limit' bytes, so that the write
// fails half-way as on a full disk; the error number the copy raised (0: none; -1: the
// limit could not be set).
int copyFailsUnderSizeLimit(const QString& source, const QString& target, rlim_t limit)
{
    rlimit saved{};
    // The saved limits are restored after the copy, so later tests write without a cap.
    getrlimit(RLIMIT_FSIZE, &saved);
    // With SIGXFSZ ignored, passing the limit makes the write fail with an error instead of ending
    // the process.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered, which is what lets it be raised back afterwards.
    limited.rlim_cur = limit;
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
        std::signal(SIGXFSZ, previous);
        return -1;
    }
    int number = 0;
    try {
        copyFileAtomically(source, target);
    } catch (const RunError& error) {
        // A RunError's number is returned; any other outcome leaves 0.
        number = error.number();
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    return number;
}
#endif

} // namespace

class TestCopyProcess : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    // Both end with '/', so file names are appended directly.
    QString from, to;

private Q_SLOTS:
    void init()
    {
        // The whole temporary folder is removed and from/ and to/ remade, so every test and every
        // data row starts from empty folders.
        QDir(root.path()).removeRecursively();
        QDir().mkpath(root.path() + QStringLiteral("/from"));
        QDir().mkpath(root.path() + QStringLiteral("/to"));
        from = root.path() + QStringLiteral("/from/");
        to = root.path() + QStringLiteral("/to/");
    }

    void aCopyReplacesTheTargetWholeAndKeepsTheTime()
    {
        const QByteArray big(700 * 1024, 'r'); // more than one read
        writeFile(from + QStringLiteral("01010101010.ACC"), big);
        // Three days back plus half a second, so a copy that kept only whole seconds would fail
        // the time check.
        const QDateTime written = QDateTime::currentDateTimeUtc().addDays(-3).addMSecs(-500);
        {
            QFile f(from + QStringLiteral("01010101010.ACC"));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(written, QFileDevice::FileModificationTime));
        }
        writeFile(to + QStringLiteral("01010101010.ACC"), "old");
        // The return value is the number of files copied.
        QCOMPARE(copyMatchingFiles(from, to, FilePattern::records()), 1);
        QCOMPARE(readFile(to + QStringLiteral("01010101010.ACC")), big);
        QCOMPARE(QFileInfo(to + QStringLiteral("01010101010.ACC")).lastModified().toUTC(), written);
        // The only file left is the record itself, hidden ones included, so no temporary stayed
        // behind.
        QCOMPARE(QDir(to).entryList(QDir::Files | QDir::Hidden),
                 QStringList(QStringLiteral("01010101010.ACC")));
    }

    void aFailedCopyLeavesTheTargetAsItWas()
    {
#ifndef Q_OS_LINUX
        QSKIP("the failure is made with a file size limit");
#else
        // A file size limit makes the write fail half-way, as a full disk would.
        writeFile(from + QStringLiteral("01010101010.ACC"), QByteArray(256 * 1024, 'n'));
        writeFile(to + QStringLiteral("01010101010.ACC"), "the old record");
        // A 64 KB cap under a 256 KB record makes the write fail part-way; any positive number
        // means the copy reported the failure, while -1 or 0 fail the check.
        QVERIFY(copyFailsUnderSizeLimit(from + QStringLiteral("01010101010.ACC"),
                                        to + QStringLiteral("01010101010.ACC"), 64 * 1024) > 0);
        // The old content surviving shows the copy never wrote into the target in place.
        QCOMPARE(readFile(to + QStringLiteral("01010101010.ACC")), QByteArray("the old record"));
        QCOMPARE(QDir(to).entryList(QDir::Files | QDir::Hidden),
                 QStringList(QStringLiteral("01010101010.ACC")));
#endif
    }

    void aCopyOntoAFullDiskLeavesTheTargetAsItWas_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("bytesFree");
        // In each row less is free than the record needs.
        QTest::newRow("a small record, nothing free") << 200 << qint64(0);
        QTest::newRow("a record of 7669 bytes, 4 KB free") << 7669 << qint64(4096);
        QTest::newRow("a record of 300 KB, 64 KB free") << 300 * 1024 << qint64(64 * 1024);
    }

    void aCopyOntoAFullDiskLeavesTheTargetAsItWas()
    {
        QUENLARK_REQUIRE_FULL_DISK();
        QFETCH(int, size);
        QFETCH(qint64, bytesFree);
        quenlark::test::FullDisk disk;
        QVERIFY(disk.isValid());
        const QString target = disk.path() + QStringLiteral("/backup/");
        QVERIFY(QDir().mkpath(target));
        const QString name = QStringLiteral("01010101010.ACC");
        writeFile(from + name, QByteArray(size, 'n'));
        writeFile(target + name, "the old record");
        QVERIFY(disk.fill(bytesFree));
        try {
            copyMatchingFiles(from, target, FilePattern::records());
            QFAIL("the copy must fail on a full disk");
        } catch (const RunError& error) {
            // The test expects the number 61 together with a description beginning "Disk full: ".
            QCOMPARE(error.number(), 61);
            QVERIFY2(error.description().startsWith(QStringLiteral("Disk full: ")),
                     qPrintable(error.description()));
        }
        QCOMPARE(readFile(target + name), QByteArray("the old record"));
        // Only the record remains: no temporary is left on the full disk.
        QCOMPARE(quenlark::test::FullDisk::namesIn(target), QStringList{name});
        disk.release();
        // Once space is back, the same copy succeeds and replaces the old record, so the failure
        // left nothing in the way.
        QCOMPARE(copyMatchingFiles(from, target, FilePattern::records()), 1);
        QCOMPARE(readFile(target + name), QByteArray(size, 'n'));
    }

    void manyCopiesAreByteForByteWithModeAndTime()
    {
        // Every size around the buffer and page edges, and files of every mode the
        // copy keeps; into an empty folder (the unnamed-file way on Linux) and over
        // older copies (the general way).
        const QList<int> sizes = {0, 1, 4095, 4096, 4097, 65535, 65536, 65537, 300000};
        for (int i = 0; i < sizes.size(); ++i) {
            QByteArray bytes(sizes[i], Qt::Uninitialized);
            for (int k = 0; k < bytes.size(); ++k)
                bytes[k] = char((k * 31 + i) & 0xFF);
            // Indices 0 to 8 give 01010101010.ACC to 01010101018.ACC.
            const QString name = QStringLiteral("0101010101%1.ACC").arg(i);
            writeFile(from + name, bytes);
            QFile f(from + name);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-i - 1),
                                  QFileDevice::FileModificationTime));
            f.close();
            QVERIFY(QFile::setPermissions(from + name, i % 2 ? QFile::ReadOwner | QFile::WriteOwner
                                                             : QFile::ReadOwner | QFile::WriteOwner |
                                                                   QFile::ReadGroup | QFile::ReadOther));
        }
        // Index 3 has this name, so in the first round that file goes over an older copy while the
        // others go into an empty folder.
        writeFile(to + QStringLiteral("01010101013.ACC"), "an older copy");
        // The second round copies over the results of the first, so every file then takes the
        // over-a-copy way.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(copyMatchingFiles(from, to, FilePattern::records()), int(sizes.size()));
            for (const QString& name : QDir(from).entryList(QDir::Files)) {
                QCOMPARE(readFile(to + name), readFile(from + name));
                QCOMPARE(QFileInfo(to + name).permissions(), QFileInfo(from + name).permissions());
                QCOMPARE(QFileInfo(to + name).lastModified(), QFileInfo(from + name).lastModified());
            }
            // The destination holds exactly the source's files, hidden ones included, so no
            // temporary remains.
            QCOMPARE(QDir(to).entryList(QDir::Files | QDir::Hidden), QDir(from).entryList(QDir::Files));
        }
    }

    void aFolderIsCopiedByteForByteOnAnyNumberOfThreads_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("olderCopies");
        // Six rows: one, two and four threads, each into an empty folder and over older copies.
        for (int threads : {1, 2, 4}) {
            QTest::addRow("%d thread(s), into an empty folder", threads) << threads << false;
            QTest::addRow("%d thread(s), over older copies", threads) << threads << true;
        }
    }
    void aFolderIsCopiedByteForByteOnAnyNumberOfThreads()
    {
        QFETCH(int, threads);
        QFETCH(bool, olderCopies);
        writeMixedRecords(from, 300);
        const QStringList names = QDir(from).entryList(QDir::Files, QDir::Name);
        QStringList expected = names;
        if (olderCopies) {
            // Every fifth record has an older copy (one of them longer than the new
            // one), and a file the copy does not take stays.
            for (int i = 0; i < names.size(); i += 5)
                writeFile(to + names[i], QByteArray(i == 0 ? 400000 : 10, 'o'));
            // notes.txt does not match the record pattern; it is added to the expected names, and
            // the list is sorted to match the by-name listing below.
            writeFile(to + QStringLiteral("notes.txt"), "mine");
            expected << QStringLiteral("notes.txt");
            expected.sort();
        }
        // The count returned is the number of matching files in the source.
        QCOMPARE(copyMatchingFiles(from, to, FilePattern::records(), threads), int(names.size()));
        compareCopies(from, to, names);
        // Nothing else: no temporary left, hidden or not.
        QCOMPARE(QDir(to).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name), expected);
    }

    void aFailureIsTheFirstInListingOrder_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("four threads") << 4;
    }
    void aFailureIsTheFirstInListingOrder()
    {
        // Two names of the destination are taken by folders, which no copy may replace.
        QFETCH(int, threads);
        writeMixedRecords(from, 200);
        // listFiles gives the order in which "first" is meant: folders take the names at positions
        // 37 and 127.
        const QStringList listed = listFiles(from, FilePattern::records());
        const qsizetype first = 37;
        QVERIFY(QDir(to).mkdir(listed[first]));
        QVERIFY(QDir(to).mkdir(listed[first + 90]));
        try {
            copyMatchingFiles(from, to, FilePattern::records(), threads);
            QFAIL("the copy must fail");
        } catch (const RunError& error) {
            QCOMPARE(error.number(), int(RunError::PathFileAccessError));
            // With four threads the name at 127 can be reached before the one at 37, yet the error
            // must name 37.
            QVERIFY2(error.description().contains(listed[first]), qPrintable(error.description()));
        }
        // Every file before it is copied; any after it is whole.
        compareCopies(from, to, listed.mid(0, first));
        for (const QString& name : QDir(to).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QCOMPARE(readFile(to + name), readFile(from + name));
        // The folder at that name was not replaced by a file.
        QVERIFY(QFileInfo(to + listed[first]).isDir());
    }

    void aFolderCopiedOntoAFullDiskStopsWithOneErrorAndNoPartialFile_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("one thread") << 1;
        QTest::newRow("four threads") << 4;
    }
    void aFolderCopiedOntoAFullDiskStopsWithOneErrorAndNoPartialFile()
    {
        QUENLARK_REQUIRE_FULL_DISK();
        QFETCH(int, threads);
        quenlark::test::FullDisk disk;
        QVERIFY(disk.isValid());
        const QString target = disk.path() + QStringLiteral("/backup/");
        QVERIFY(QDir().mkpath(target));
        writeMixedRecords(from, 300);
        const QStringList listed = listFiles(from, FilePattern::records());
        QVERIFY(disk.fill(512 * 1024));
        QString failedName;
        try {
            copyMatchingFiles(from, target, FilePattern::records(), threads);
            QFAIL("the copy must fail on a full disk");
        } catch (const RunError& error) {
            QCOMPARE(error.number(), 61);
            QVERIFY2(error.description().startsWith(QStringLiteral("Disk full: ")),
                     qPrintable(error.description()));
            // The failed file is found by searching the description for each listed name.
            for (const QString& name : listed)
                if (error.description().contains(name))
                    failedName = name;
        }
        // The file the error names is not there, every one before it is, and whatever
        // is there is whole: no temporary, no partial copy.
        const qsizetype failed = listed.indexOf(failedName);
        // This also fails when no name was found, since indexOf then gives -1, and when the very
        // first file failed.
        QVERIFY2(failed > 0, qPrintable(failedName));
        QVERIFY(!QFileInfo::exists(target + failedName));
        compareCopies(from, target, listed.mid(0, failed));
        for (const QString& name : quenlark::test::FullDisk::namesIn(target))
            QCOMPARE(readFile(target + name), readFile(from + name));
        disk.release();
        // The count covers every listed file, including those the failed run had already copied.
        QCOMPARE(copyMatchingFiles(from, target, FilePattern::records(), threads), int(listed.size()));
        compareCopies(from, target, listed);
        // As many files as listed: no temporary or partial copy remained.
        QCOMPARE(quenlark::test::FullDisk::namesIn(target).size(), listed.size());
    }

    void aFailedCopyIntoAnEmptyFolderLeavesNothing()
    {
#ifndef Q_OS_LINUX
        QSKIP("the failure is made with a file size limit");
#else
        writeFile(from + QStringLiteral("01010101010.ACC"), QByteArray(256 * 1024, 'n'));
        // An empty destination takes the unnamed-file way on Linux, so a failure must leave not
        // even a hidden file.
        QVERIFY(copyFailsUnderSizeLimit(from + QStringLiteral("01010101010.ACC"),
                                        to + QStringLiteral("01010101010.ACC"), 64 * 1024) > 0);
        QCOMPARE(QDir(to).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
#endif
    }

    void copiesStopAtAMissingDestination()
    {
        writeFile(from + QStringLiteral("01010101010.ACC"), "x");
        try {
            // A missing destination raises PathNotFound.
            copyMatchingFiles(from, root.path() + QStringLiteral("/missing/"), FilePattern::records());
            QFAIL("no error");
        } catch (const RunError& error) {
            QCOMPARE(error.number(), int(RunError::PathNotFound));
        }
    }

    void foldersAreComparedAfterResolving_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("same text") << "from/"
                                   << "from/" << true;
        QTest::newRow("without separator") << "from"
                                           << "from/" << true;
        QTest::newRow("dot-dot") << "to/../from/"
                                 << "from/" << true;
        QTest::newRow("different") << "to/"
                                   << "from/" << false;
        // Identical text is not enough: a folder that does not exist is never the same as
        // anything.
        QTest::newRow("missing") << "nowhere/"
                                 << "nowhere/" << false;
#ifdef Q_OS_UNIX
        // The link to from/ is made in the test slot below.
        QTest::newRow("link") << "link/"
                              << "from/" << true;
#endif
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
        // Only on these platforms do the rows expect letter case not to matter.
        QTest::newRow("letter case") << "FROM/"
                                     << "from/" << true;
#endif
    }
    void foldersAreComparedAfterResolving()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
#ifdef Q_OS_UNIX
        // init clears the root before each row, so the link is made afresh every time.
        QFile::link(root.path() + QStringLiteral("/from"), root.path() + QStringLiteral("/link"));
#endif
        // Both paths are joined to the temporary root with '/'.
        QCOMPARE(isSameFolder(root.path() + u'/' + a, root.path() + u'/' + b), same);
    }
};

QTEST_GUILESS_MAIN(TestCopyProcess)
#include "test_copyprocess.moc"
