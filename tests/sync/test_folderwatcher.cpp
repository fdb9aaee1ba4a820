// The folder watcher on a real folder, and reading files that a sync tool leaves behind.
#include "base/RunError.h"
#include "store/FolderWatcher.h"
#include "store/ListedRecord.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quenlark;

namespace {

// Writes the whole of 'bytes' to a new or truncated file. A failed check ends this helper only;
// the test that called it goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class FolderWatcherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordChangesAreAnnouncedOncePerBurst_data();
    void recordChangesAreAnnouncedOncePerBurst();
    void otherFilesAreNotAnnounced_data();
    void otherFilesAreNotAnnounced();
    void ownChangesAreDiscarded_data();
    void ownChangesAreDiscarded();
    void localFolderReportsChanges();
    void changedNamesAreVouchedForOnlyWhenNothingWasLost();
    void leftoversAreReadWithoutStopping();
};

// Each change runs against both backends; the burst row writes 300 records to check that they are
// merged into one announcement.
void FolderWatcherTest::recordChangesAreAnnouncedOncePerBurst_data()
{
    QTest::addColumn<bool>("portable");
    QTest::addColumn<QString>("change");
    for (bool portable : {false, true}) {
        const char* backend = portable ? "portable" : "native";
        QTest::addRow("%s: added", backend) << portable << QStringLiteral("add");
        QTest::addRow("%s: removed", backend) << portable << QStringLiteral("remove");
        QTest::addRow("%s: renamed", backend) << portable << QStringLiteral("rename");
        QTest::addRow("%s: 300 added", backend) << portable << QStringLiteral("burst");
    }
    // Written in place (no new name): the native backend reads the folder's inotify
    // events for changed files too.
    QTest::addRow("native: changed in place") << false << QStringLiteral("change");
}

void FolderWatcherTest::recordChangesAreAnnouncedOncePerBurst()
{
    QFETCH(bool, portable);
    QFETCH(QString, change);
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    // Written before watching starts, so this file's creation is not announced.
    writeFile(folder + QStringLiteral("01010101001.ACC"), "\"a\"\r\n\"b\"\r\n");
    FolderWatcher watcher;
    // The backend under test is chosen per row; portable is the fall-back one.
    watcher.watch(folder, portable ? FolderWatcher::Backend::Portable : FolderWatcher::Backend::Native);
    QSignalSpy changed(&watcher, &FolderWatcher::folderChanged);

    if (change == u"add") {
        writeFile(folder + QStringLiteral("01010101002.ACC"), "\"new\"\r\n\"x\"\r\n");
    } else if (change == u"remove") {
        QVERIFY(QFile::remove(folder + QStringLiteral("01010101001.ACC")));
    } else if (change == u"rename") {
        QVERIFY(QFile::rename(folder + QStringLiteral("01010101001.ACC"),
                              folder + QStringLiteral("01010101001.ACP")));
    } else if (change == u"change") {
        writeFile(folder + QStringLiteral("01010101001.ACC"), "\"changed\"\r\n\"b\"\r\n");
    } else {
        for (int i = 0; i < 300; ++i)
            writeFile(folder + QStringLiteral("burst%1.ACC").arg(i), "\"s\"\r\n\"b\"\r\n");
    }

    // After the first announcement nothing may be pending and no second one may follow, whatever
    // the backend still had queued.
    QTRY_COMPARE(changed.size(), 1);
    QVERIFY(!watcher.hasPending());
    QCOMPARE(changed.size(), 1);
}

// Names that look like records or sit beside them but are not record files of the program, so a
// change to them must leave the watcher idle.
void FolderWatcherTest::otherFilesAreNotAnnounced_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("another extension") << QStringLiteral("notes.txt");
    QTest::newRow("a sync tool's hidden temporary") << QStringLiteral(".syncthing.01010101001.ACC.tmp");
    QTest::newRow("a record name with a temporary ending") << QStringLiteral("01010101001.ACC.part");
    QTest::newRow("a hidden record name") << QStringLiteral(".01010101001.ACC");
}

void FolderWatcherTest::otherFilesAreNotAnnounced()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    FolderWatcher watcher;
    watcher.watch(folder);
    QSignalSpy changed(&watcher, &FolderWatcher::folderChanged);

    writeFile(folder + name, "\"s\"\r\n\"b\"\r\n");
    QVERIFY(QDir(folder).mkdir(QStringLiteral("folder.acme"))); // a folder is no record
    // Lets the watcher take whatever the two writes produced before asking whether anything waits.
    QCoreApplication::processEvents();
    QVERIFY(!watcher.hasPending());
    // A record written afterwards is announced alone, so nothing before it was.
    writeFile(folder + QStringLiteral("01010101009.ACC"), "\"s\"\r\n\"b\"\r\n");
    QTRY_COMPARE(changed.size(), 1);
}

void FolderWatcherTest::ownChangesAreDiscarded_data()
{
    QTest::addColumn<bool>("portable");
    QTest::newRow("native") << false;
    QTest::newRow("portable") << true;
}

void FolderWatcherTest::ownChangesAreDiscarded()
{
    QFETCH(bool, portable);
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    FolderWatcher watcher;
    watcher.watch(folder, portable ? FolderWatcher::Backend::Portable : FolderWatcher::Backend::Native);
    QSignalSpy changed(&watcher, &FolderWatcher::folderChanged);

    // The program writes and then reads the folder again.
    writeFile(folder + QStringLiteral("01010101001.ACC"), "\"own\"\r\n\"b\"\r\n");
    // A record made and removed at once still leaves events behind; discardPending must drop them
    // with the rest.
    QVERIFY(QFile::remove(folder + QStringLiteral("01010101001.ACC")));
    writeFile(folder + QStringLiteral("01010101002.ACC"), "\"own\"\r\n\"b\"\r\n");
    // Drops what the program's own three writes queued, as after it has read the folder again
    // itself; none of them may reach folderChanged.
    watcher.discardPending();
    QCoreApplication::processEvents();
    // Waits until the watcher holds nothing, then checks that nothing was announced meanwhile.
    QTRY_VERIFY(!watcher.hasPending());
    QCOMPARE(changed.size(), 0);

    // Another program's change after that is announced.
    writeFile(folder + QStringLiteral("01010101003.ACC"), "\"other\"\r\n\"b\"\r\n");
    QTRY_COMPARE(changed.size(), 1);
}

void FolderWatcherTest::localFolderReportsChanges()
{
    QTemporaryDir dir;
    // A temporary folder on the local disk is expected to give change notification.
    QVERIFY(FolderWatcher::fileSystemNotifies(dir.path()));
    FolderWatcher watcher;
    watcher.watch(dir.path() + u'/');
    QVERIFY(watcher.hasChangeNotification());
    // Watching again replaces the first watch; a folder that does not exist gives no notification.
    watcher.watch(dir.path() + QStringLiteral("/missing/"));
    QVERIFY(!watcher.hasChangeNotification());
}

// The names of changed record files since the last asking: every kind of change is
// named, other files are not, and the watcher names nothing where it cannot vouch for
// having seen everything (before its first asking, after the system's queue overflowed,
// with the portable backend).
void FolderWatcherTest::changedNamesAreVouchedForOnlyWhenNothingWasLost()
{
#ifndef Q_OS_LINUX
    QSKIP("the native backend is Linux's");
#else
    QTemporaryDir dir;
    auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    // Four records exist before watching; each is then changed a different way.
    for (const char* name : {"01010101010.ACC", "02020202020.ACC", "03030303030.ACC", "04040404040.ACC"})
        writeFile(path(name), "\"s\"\r\n\"b\"\r\n");
    FolderWatcher watcher;
    watcher.watch(dir.path());
    if (!watcher.hasChangeNotification())
        QSKIP("this folder's file system gives no change notification");
    // takeChangedNames gives no set at its first asking, as nothing was seen before it; from then
    // on it gives the names since the last asking, an empty set here.
    QVERIFY(!watcher.takeChangedNames()); // nothing vouched for before the first asking
    const std::optional<QSet<QString>> none = watcher.takeChangedNames();
    QVERIFY(none && none->isEmpty());

    writeFile(path("05050505050.ACC"), "\"new\"\r\n\"b\"\r\n");               // made
    writeFile(path("01010101010.ACC"), "\"changed\"\r\n\"b\"\r\n");           // written
    QVERIFY(QFile::rename(path("02020202020.ACC"), path("02020202020.ACP"))); // renamed
    QVERIFY(QFile::remove(path("03030303030.ACC")));                          // removed
    QFile touched(path("04040404040.ACC"));                                   // touched
    QVERIFY(touched.open(QIODevice::ReadWrite));
    QVERIFY(
        touched.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5)), QFileDevice::FileModificationTime));
    touched.close();
    writeFile(path("notes.txt"), "not a record");
    const std::optional<QSet<QString>> named = watcher.takeChangedNames();
    QVERIFY(named);
    // A rename names both the old and the new name; the time-only touch and the removal are named
    // too, and notes.txt is not, being no record.
    QCOMPARE(*named, (QSet<QString>{QStringLiteral("05050505050.ACC"), QStringLiteral("01010101010.ACC"),
                                    QStringLiteral("02020202020.ACC"), QStringLiteral("02020202020.ACP"),
                                    QStringLiteral("03030303030.ACC"), QStringLiteral("04040404040.ACC")}));

    // More events than the system queues: alternating between two files, so that none
    // is merged with the one before it.
    int queued = 16384;
    // Reads the system's queue limit, keeping 16384 where it cannot be read.
    QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
    if (limit.open(QIODevice::ReadOnly))
        queued = limit.readAll().trimmed().toInt();
    if (queued > 200000)
        QSKIP("the system queues too many events to overflow in a test");
    // Both files are opened once and only their times are changed, so no names come or go.
    QFile a(path("01010101010.ACC")), b(path("04040404040.ACC"));
    QVERIFY(a.open(QIODevice::ReadWrite) && b.open(QIODevice::ReadWrite));
    // With a limit of 16384 the loop makes 16385 time changes, one more than the queue holds, so
    // the queue must overflow.
    for (int i = 0; i <= queued; ++i) {
        QFile& f = i % 2 ? a : b;
        QVERIFY(f.setFileTime(QDateTime(QDate(2001, 1, 1), QTime(0, 0)).addSecs(i),
                              QFileDevice::FileModificationTime));
    }
    // After the overflow the watcher cannot vouch for what it missed, so it names nothing.
    QVERIFY(!watcher.takeChangedNames());
    // Asked again, it vouches from that asking on.
    QVERIFY(watcher.takeChangedNames());

    // The portable backend never vouches: no set at the first asking nor at the second.
    FolderWatcher portable;
    portable.watch(dir.path(), FolderWatcher::Backend::Portable);
    QVERIFY(!portable.takeChangedNames());
    QVERIFY(!portable.takeChangedNames());
#endif
}

// Conflict copies and other leftovers a sync tool leaves are read leniently, while the program's
// own record names keep the strict reading.
void FolderWatcherTest::leftoversAreReadWithoutStopping()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + u'/';
    const QString conflict = QStringLiteral("01010101001 (conflicted copy).ACC");
    const QString program = QStringLiteral("01010101001.ACC");
    writeFile(folder + conflict, "\"Half");

    // The names accepted here are eleven digits with an upper-case .ACC or .ACP; a lower-case
    // extension, a letter among the digits, another or a longer extension, and ten digits are
    // refused.
    QVERIFY(isProgramMadeName(program));
    QVERIFY(isProgramMadeName(QStringLiteral("01010101001.ACP")));
    for (const char* other :
         {"01010101001.acc", "0101010100x.ACC", "01010101001.ACX", "1010101001.ACC", "01010101001.ACCC"})
        QVERIFY2(!isProgramMadeName(QLatin1String(other)), other);

    // A leftover with fewer than two fields is taken with what it has.
    const std::optional<StoredRecord> half = readListedRecord(folder + conflict, conflict);
    // The conflict copy holds only an opening quote and a subject, yet gives a record with that
    // subject and an empty body.
    QVERIFY(half);
    QCOMPARE(half->subject, QStringLiteral("Half"));
    QCOMPARE(half->body, QString());
    // An empty file gives an empty subject rather than an error.
    const StoredRecord empty = parseListedRecord(QByteArray(), conflict);
    QCOMPARE(empty.subject, QString());
    // Gone since the listing: passed over.
    QVERIFY(!readListedRecord(folder + QStringLiteral("gone.acme"), QStringLiteral("gone.acme")));

    // The program's own records are read as always: a short or missing one is an error.
    writeFile(folder + program, "\"Half");
    // Returns the RunError number thrown by the reading, or 0 when it reads without throwing.
    const auto numberOf = [&](const QString& name) {
        try {
            readListedRecord(folder + name, name);
        } catch (const RunError& error) {
            return error.number();
        }
        return 0;
    };
    // Under the program's own name the same half-written bytes throw InputPastEndOfFile, and a
    // missing file throws FileNotFound.
    QCOMPARE(numberOf(program), int(RunError::InputPastEndOfFile));
    QCOMPARE(numberOf(QStringLiteral("01010101002.ACC")), int(RunError::FileNotFound));
}

// Runs the tests with a core application object and no GUI.
QTEST_GUILESS_MAIN(FolderWatcherTest)
#include "test_folderwatcher.moc"
