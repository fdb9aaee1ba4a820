// Start Copy, driven through the copy window's controls.
#include "base/FileListing.h"
#include "widgets/DriveList.h"
#include "widgets/TextBoxes.h"
#include "support/FolderLists.h"
#include "CopyWindowFixture.h"

using namespace quenlark;
using namespace quenlark::test;

namespace {

// kComplete is logged once a copy finishes; kReminder follows when To is the data folder, both
// after a finished copy and after the missing-From refusal, but not after the clean-up question is
// answered No.
const QString kComplete = QStringLiteral("Attention | Backup complete!");
const QString kReminder =
    QStringLiteral("Attention | Reminder: If you copied files into your current data folder, you "
                   "will need to restart the program when you return to it.");

} // namespace

class TestStartCopy : public QObject, public CopyWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setUp(); }
    void cleanup() { f.reset(); }

    // Names ending .ACP or .acp are taken as flagged and .ACC or .acc as unflagged in either
    // letter case; notes.txt is copied only when neither box is ticked, in the row named
    // "neither".
    void startCopyTakesTheFilesTheOptionsChoose_data()
    {
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<bool>("unflagged");
        QTest::addColumn<QStringList>("copied");
        QTest::newRow("both") << true << true
                              << QStringList{"09132301855.ACP", "09132301856.ACC", "09132301857.acp",
                                             "09132301858.acc"};
        QTest::newRow("flagged") << true << false << QStringList{"09132301855.ACP", "09132301857.acp"};
        QTest::newRow("unflagged") << false << true << QStringList{"09132301856.ACC", "09132301858.acc"};
        QTest::newRow("neither: every file")
            << false << false
            << QStringList{"09132301855.ACP", "09132301856.ACC", "09132301857.acp", "09132301858.acc",
                           "notes.txt"};
    }
    void startCopyTakesTheFilesTheOptionsChoose()
    {
        QFETCH(bool, flagged);
        QFETCH(bool, unflagged);
        QFETCH(QStringList, copied);
        const QString backup = f->makeFolder(QStringLiteral("backup"));
        // The backup gets an old copy of a flagged file, so rows that copy flagged files overwrite
        // it and the unflagged-only row must leave "old" in place.
        writeFile(backup + QStringLiteral("09132301855.ACP"), "old");
        CopyControls& c = open();
        setFrom(c, source);
        setTo(c, backup);
        // With the clear box unticked no clean-up question is asked, so the log holds only the
        // completion message.
        tick(c.clearDestinationBox, false);
        tick(c.copyFlaggedBox, flagged);
        tick(c.copyUnflaggedBox, unflagged);
        QTest::mouseClick(c.startCopyButton, Qt::LeftButton);
        QCOMPARE(f->dialogs.log(), QStringList(kComplete));
        for (const QString& name : copied)
            QCOMPARE(readFile(backup + name), readFile(source + name));
        if (!flagged && unflagged)
            QCOMPARE(readFile(backup + QStringLiteral("09132301855.ACP")), QByteArray("old"));
        // The expected listing is the copied names plus the pre-seeded file, deduplicated and
        // sorted; for the "unflagged" row that is 09132301855.ACP, 09132301856.ACC and
        // 09132301858.acc.
        copied << QStringLiteral("09132301855.ACP");
        copied.removeDuplicates();
        copied.sort();
        QCOMPARE(namesIn(backup), copied);
        // The copy never removes anything from the source, which keeps all five files.
        QCOMPARE(namesIn(source).size(), 5);
        // The copy window stays open after a finished copy.
        QVERIFY(c.copyWindow->isVisible());
    }

    void cleanUpRemovesOnlyTheDestinationsRecordsOnYes()
    {
        const QString backup = f->makeFolder(QStringLiteral("backup"));
        for (const char* name : {"01010101010.ACP", "02020202020.acc", "keep.txt"})
            writeFile(backup + QLatin1String(name), "x");
        CopyControls& c = open();
        setFrom(c, source);
        setTo(c, backup);
        tick(c.copyUnflaggedBox, false);
        // The queued Yes answers the clean-up question, which shows in the log as warning(backup)
        // for that folder.
        f->dialogs.answerYes();
        QTest::mouseClick(c.startCopyButton, Qt::LeftButton);
        QCOMPARE(f->dialogs.log(), QStringList({warning(backup), kComplete}));
        // The clean-up deleted both record files whatever their letter case but kept keep.txt, and
        // then only the two flagged files were copied.
        QCOMPARE(namesIn(backup), QStringList({"09132301855.ACP", "09132301857.acp", "keep.txt"}));
    }

    void cleanUpAnsweredNoStopsWithoutTheReminder()
    {
        const QString data = f->dataPath();
        writeFile(data + QStringLiteral("01010101010.ACP"), "mine");
        CopyControls& c = open();
        setFrom(c, source);
        setTo(c, data);
        // The clear box is ticked by default, so No is the answer to the clean-up question and
        // stops everything before any deletion or copying.
        f->dialogs.answerNo();
        QTest::mouseClick(c.startCopyButton, Qt::LeftButton);
        QCOMPARE(f->dialogs.log(),
                 QStringList({warning(data), QStringLiteral("Attention! | File copy process stopped!")}));
        // The user's own record file is still the only file in the data folder.
        QCOMPARE(namesIn(data), QStringList(QStringLiteral("01010101010.ACP")));
    }

    void copyingIntoTheDataFolderReminds_data()
    {
        QTest::addColumn<bool>("otherCase");
        QTest::addColumn<bool>("reminder");
        QTest::newRow("same spelling") << false << true;
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
        QTest::newRow("other letter case, same folder here") << true << true;
#else
        QTest::newRow("other letter case, another folder here") << true << false;
#endif
    }
    void copyingIntoTheDataFolderReminds()
    {
        QFETCH(bool, otherCase);
        QFETCH(bool, reminder);
        QString to = f->dataPath();
        if (otherCase) {
            to = f->makeFolder(QStringLiteral("DATA")); // the data folder itself where case is ignored
            // The made path differs from the data path only in letter case.
            QCOMPARE(to.compare(f->dataPath(), Qt::CaseInsensitive), 0);
        }
        CopyControls& c = open();
        setFrom(c, source);
        setTo(c, to);
        // Unticking the clear box keeps the clean-up question out of the log, so only the
        // completion messages are compared.
        tick(c.clearDestinationBox, false);
        QTest::mouseClick(c.startCopyButton, Qt::LeftButton);
        QCOMPARE(f->dialogs.log(), reminder ? QStringList({kComplete, kReminder}) : QStringList(kComplete));
        QVERIFY(QFile::exists(to + QStringLiteral("09132301855.ACP")));
    }

    void emptyFoldersAreRefused_data()
    {
        QTest::addColumn<bool>("emptyFrom");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("no To") << false
                               << QStringList{QStringLiteral(
                                      "Attention! | You need to choose a location to copy files to!")};
        QTest::newRow("no From, To is the data folder")
            << true
            << QStringList{QStringLiteral("Attention! | You need to choose a location to copy files from!"),
                           kReminder};
    }
    void emptyFoldersAreRefused()
    {
        QFETCH(bool, emptyFrom);
        QFETCH(QStringList, log);
        QDir(f->rootPath()).mkdir(QStringLiteral("empty"));
        CopyControls& c = open();
        // The box is read-only only for users, so the test can empty From from code after pointing
        // To at the data folder.
        if (emptyFrom) {
            setTo(c, f->dataPath());
            c.fromPathBox->setText(QString());
        }
        // The record file is written after opening, so its survival below shows that a refused
        // copy deletes nothing, even with the clear box ticked.
        writeFile(f->dataPath() + QStringLiteral("01010101010.ACP"), "mine");
        QTest::mouseClick(c.startCopyButton, Qt::LeftButton); // no question queued: none may be asked
        QCOMPARE(f->dialogs.log(), log);
        QCOMPARE(namesIn(f->dataPath()), QStringList(QStringLiteral("01010101010.ACP")));
    }

    void theSameFolderAsFromAndToIsRefusedBeforeAnythingIsDeleted_data()
    {
        QTest::addColumn<QString>("to"); // a spelling of the source folder
        // Each row is appended to the root path, so "source/" is the source folder and
        // "source/../source/" resolves back to it.
        QTest::newRow("same text") << "source/";
        QTest::newRow("through dot-dot") << "source/../source/";
#ifdef Q_OS_UNIX
        // QFile::link makes a symbolic link on Unix, which gives a third spelling of the source
        // folder.
        QTest::newRow("through a link") << "link/";
#endif
    }
    void theSameFolderAsFromAndToIsRefusedBeforeAnythingIsDeleted()
    {
        QFETCH(QString, to);
#ifdef Q_OS_UNIX
        QVERIFY(QFile::link(source, f->rootPath() + QStringLiteral("/link")));
#endif
        CopyControls& c = open();
        setFrom(c, source);
        // The To text uses native separators, as a path picked in the window would, for example
        // backslashes on Windows.
        c.toPathBox->setText(QDir::toNativeSeparators(f->rootPath() + u'/' + to));
        // The clear box is still ticked, so the refusal must come before the clean-up question or
        // the source files would be at risk.
        QVERIFY(c.clearDestinationBox->isChecked());
        QTest::mouseClick(c.startCopyButton, Qt::LeftButton); // no answer queued: the question must not come
        QCOMPARE(f->dialogs.log(),
                 QStringList(QStringLiteral(
                     "Attention! | The From and To folders are the same folder - choose another "
                     "folder to copy files to!")));
        QCOMPARE(namesIn(source).size(), 5);
    }

    void aDestinationThatVanishesMidwayIsReported_data()
    {
        QTest::addColumn<bool>("cleanUp");
        QTest::newRow("while the clean-up question is open") << true;
        QTest::newRow("before copying") << false;
    }
    void aDestinationThatVanishesMidwayIsReported()
    {
        QFETCH(bool, cleanUp);
        const QString backup = f->makeFolder(QStringLiteral("backup"));
        CopyControls& c = open();
        setFrom(c, source);
        setTo(c, backup);
        tick(c.clearDestinationBox, cleanUp);
        if (cleanUp) {
            f->dialogs.answerYes();
            // The hook fires as the clean-up question is shown, so the backup folder vanishes
            // between the question and the copy.
            f->dialogs.onShow = [&](const ScriptedDialogs::Shown&) { QDir(backup).removeRecursively(); };
        } else {
            QVERIFY(QDir(backup).removeRecursively());
        }
        QTest::mouseClick(c.startCopyButton, Qt::LeftButton);
        // The hook captures backup by reference, so it is removed before the local goes out of
        // scope.
        f->dialogs.onShow = nullptr;
        const QStringList log = f->dialogs.log();
        // With clean-up the log holds the question and then the error; without it, only the error.
        QCOMPARE(log.size(), cleanUp ? 2 : 1);
        QCOMPARE(log.last(), QStringLiteral("Attention! | Error : 76 - Path not found: ") + backup);
        // After the failure the cursor is back to the arrow, not left as the hourglass.
        QCOMPARE(c.copyWindow->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(namesIn(source).size(), 5);
    }

    void aLargeCopyAsksBeforeTouchingAnythingAndTellsOnce_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("every file copies") << false;
        QTest::newRow("two names taken by folders") << true;
    }
    void aLargeCopyAsksBeforeTouchingAnythingAndTellsOnce()
    {
        // Enough records for the copy to run on several threads; the question comes
        // before any file is touched, and one failure is told once, for the first file
        // in listing order.
        QFETCH(bool, blocked);
        // The 300 records are named 20000000000 to 20000000299 with bodies of i*37 % 5000 extra
        // bytes, for example 2400 bytes when i is 200, so the files differ in size.
        for (int i = 0; i < 300; ++i)
            writeFile(source + QStringLiteral("%1.ACC").arg(20000000000LL + i),
                      QByteArray("\"subject\"\r\n\"") + QByteArray(i * 37 % 5000, 'b') + "\"\r\n");
        // Indices 3, 120 and 250 below refer to this listing order, which the error report must
        // follow.
        const QStringList listed = listFiles(source, FilePattern::records());
        const QString backup = f->makeFolder(QStringLiteral("backup"));
        writeFile(backup + listed[3], "old");
        if (blocked) {
            // Folders with the names of two records block their copies; the later one is made
            // first, so the report must name listed[120] by listing order and not by creation
            // order.
            QVERIFY(QDir(backup).mkdir(listed[250]));
            QVERIFY(QDir(backup).mkdir(listed[120]));
        }
        const QStringList before = namesIn(backup);
        CopyControls& c = open();
        setFrom(c, source);
        setTo(c, backup);
        tick(c.clearDestinationBox, true);
        f->dialogs.answerYes();
        QStringList atQuestion;
        f->dialogs.onShow = [&](const ScriptedDialogs::Shown&) {
            // Only the first dialog, the clean-up question, records the folder contents, proving
            // that nothing was deleted or copied before asking.
            if (atQuestion.isEmpty())
                atQuestion = namesIn(backup);
        };
        QTest::mouseClick(c.startCopyButton, Qt::LeftButton);
        f->dialogs.onShow = nullptr;
        QCOMPARE(atQuestion, before);
        const QStringList log = f->dialogs.log();
        // Two entries only: the question and one result, even when two files fail.
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0], warning(backup));
        if (blocked) {
            // Only the start of the message, up to the first blocked name, is fixed; the records
            // listed before it must have copied intact.
            QVERIFY2(log[1].startsWith(QStringLiteral("Attention! | Error : 75 - Path/File access error: ") +
                                       backup + listed[120]),
                     qPrintable(log[1]));
            for (const QString& name : listed.mid(0, 120))
                QCOMPARE(readFile(backup + name), readFile(source + name));
        } else {
            QCOMPARE(log[1], kComplete);
            for (const QString& name : listed)
                QCOMPARE(readFile(backup + name), readFile(source + name));
        }
    }

    void theHourglassShowsUntilBackupCompleteIsClosed()
    {
        const QString backup = f->makeFolder(QStringLiteral("backup"));
        CopyControls& c = open();
        setFrom(c, source);
        setTo(c, backup);
        tick(c.clearDestinationBox, false);
        bool busyAtMessage = false;
        f->dialogs.onShow = [&](const ScriptedDialogs::Shown&) {
            // The cursor shape is sampled while "Backup complete!" is on screen, which must be the
            // hourglass.
            busyAtMessage = c.copyWindow->cursor().shape() == Qt::WaitCursor;
        };
        QTest::mouseClick(c.startCopyButton, Qt::LeftButton);
        f->dialogs.onShow = nullptr;
        QCOMPARE(f->dialogs.log(), QStringList(kComplete));
        QVERIFY(busyAtMessage);
        // Once the message is closed the cursor returns to the arrow.
        QCOMPARE(c.copyWindow->cursor().shape(), Qt::ArrowCursor);
    }
};

QTEST_MAIN(TestStartCopy)
#include "test_startcopy.moc"
