// The copy process's file work without windows: atomic copies, folder identity.
#include "copytool/CopyProcess.h"
#include "base/RunError.h"
#include "support/FullDisk.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

#ifdef Q_OS_LINUX
// Copies 'source' to 'target' under a file size limit of 'limit' bytes, so that the write
// fails half-way as on a full disk; the error number the copy raised (0: none; -1: the
// limit could not be set).
int copyFailsUnderSizeLimit(const QString& source, const QString& target, rlim_t limit)
{
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = limit;
    if (setrlimit(RLIMIT_FSIZE, &limited) != 0) {
        std::signal(SIGXFSZ, previous);
        return -1;
    }
    int number = 0;
    try {
        copyFileAtomically(source, target);
    } catch (const RunError& error) {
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
    QString from, to;

private Q_SLOTS:
    void init()
    {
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
        const QDateTime written = QDateTime::currentDateTimeUtc().addDays(-3).addMSecs(-500);
        {
            QFile f(from + QStringLiteral("01010101010.ACC"));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.setFileTime(written, QFileDevice::FileModificationTime));
        }
        writeFile(to + QStringLiteral("01010101010.ACC"), "old");
        QCOMPARE(copyMatchingFiles(from, to, FilePattern::records()), 1);
        QCOMPARE(readFile(to + QStringLiteral("01010101010.ACC")), big);
        QCOMPARE(QFileInfo(to + QStringLiteral("01010101010.ACC")).lastModified().toUTC(), written);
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
        QVERIFY(copyFailsUnderSizeLimit(from + QStringLiteral("01010101010.ACC"),
                                        to + QStringLiteral("01010101010.ACC"), 64 * 1024) > 0);
        QCOMPARE(readFile(to + QStringLiteral("01010101010.ACC")), QByteArray("the old record"));
        QCOMPARE(QDir(to).entryList(QDir::Files | QDir::Hidden),
                 QStringList(QStringLiteral("01010101010.ACC")));
#endif
    }

    void aCopyOntoAFullDiskLeavesTheTargetAsItWas_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<qint64>("bytesFree");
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
            QCOMPARE(error.number(), 61);
            QVERIFY2(error.description().startsWith(QStringLiteral("Disk full: ")),
                     qPrintable(error.description()));
        }
        QCOMPARE(readFile(target + name), QByteArray("the old record"));
        QCOMPARE(quenlark::test::FullDisk::namesIn(target), QStringList{name});
        disk.release();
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
        writeFile(to + QStringLiteral("01010101013.ACC"), "an older copy");
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(copyMatchingFiles(from, to, FilePattern::records()), int(sizes.size()));
            for (const QString& name : QDir(from).entryList(QDir::Files)) {
                QCOMPARE(readFile(to + name), readFile(from + name));
                QCOMPARE(QFileInfo(to + name).permissions(), QFileInfo(from + name).permissions());
                QCOMPARE(QFileInfo(to + name).lastModified(), QFileInfo(from + name).lastModified());
            }
            QCOMPARE(QDir(to).entryList(QDir::Files | QDir::Hidden), QDir(from).entryList(QDir::Files));
        }
    }

    void aFailedCopyIntoAnEmptyFolderLeavesNothing()
    {
#ifndef Q_OS_LINUX
        QSKIP("the failure is made with a file size limit");
#else
        writeFile(from + QStringLiteral("01010101010.ACC"), QByteArray(256 * 1024, 'n'));
        QVERIFY(copyFailsUnderSizeLimit(from + QStringLiteral("01010101010.ACC"),
                                        to + QStringLiteral("01010101010.ACC"), 64 * 1024) > 0);
        QCOMPARE(QDir(to).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
#endif
    }

    void copiesStopAtAMissingDestination()
    {
        writeFile(from + QStringLiteral("01010101010.ACC"), "x");
        try {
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
        QTest::newRow("missing") << "nowhere/"
                                 << "nowhere/" << false;
#ifdef Q_OS_UNIX
        QTest::newRow("link") << "link/"
                              << "from/" << true;
#endif
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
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
        QFile::link(root.path() + QStringLiteral("/from"), root.path() + QStringLiteral("/link"));
#endif
        QCOMPARE(isSameFolder(root.path() + u'/' + a, root.path() + u'/' + b), same);
    }
};

QTEST_GUILESS_MAIN(TestCopyProcess)
#include "test_copyprocess.moc"
