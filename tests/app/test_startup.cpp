// The start-up sequence and the record list: first start, a folder of records, a
// location file naming a missing folder, bad record files, Show all and its progress,
// the 32000-record limit, and a folder changed while the welcome waits.
#include "app/StartupReport.h"
#include "widgets/ProgressBar.h"
#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "store/RecordFile.h"
#include "store/RecordLoader.h"
#include "store/RecordTable.h"
#include "text/TopicLine.h"
#include "location/DataLocationFile.h"
#include "support/Fixture.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QThread>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace quenlark;
using namespace quenlark::test;

namespace {

// Each test builds a MainWindowFixture, writes record files and often a location file into its
// folders, calls start() and then checks the result: the scripted dialog log, the topic list, the
// record table, the data folder box and the cursor. Dialogs never wait for a person; the fixture
// logs each one as "title | text", and a test can set dialogs.onShow to act at the moment a
// message is shown, as the splash and read-ahead tests do. Buttons such as Show all are pressed
// with QTest::mouseClick after the start.
const QString kWelcome =
    QStringLiteral("Welcome to the Quenlark Information Manager!  Click OK to load your data.");
const QString kReminder = QStringLiteral("It is important you set a location for your data at the bottom of "
                                         "the next screen - click OK and then the Data "
                                         "Location button now to define this location - the location of this "
                                         "program is an OK location to use if you wish.");

// The line the topic list shows for a record: the subject, 101 spaces, then "- Record : " and the
// file name; topic("banana", "09132301855.ACC") gives "banana", 101 spaces and "- Record :
// 09132301855.ACC".
QString topic(const QString& subject, const QString& name)
{
    return subject + QString(101, u' ') + QStringLiteral("- Record : ") + name;
}

// True only while a top-level widget whose object name is Form5 is visible; called from onShow to
// learn whether the splash stands behind a message at the moment it is shown.
bool splashVisible()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"Form5" && w->isVisible())
            return true;
    }
    return false;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void firstStartWithoutLocationFile();
    void folderWithRecordsIsListedSorted();
    void locationFileNamingAMissingFolder();
    void unquotedLocationIsReadToTheComma();
    void badRecordFileEndsTheReading();
    void filesThatAreNoRecordsDoNotStopTheStart();
    void longLocationFiles_data();
    void longLocationFiles();
    void showAllAfterANarrowedList();
    void progressRunsThroughTwoHundredAndEndsAtZero();
    void moreThan32000Records();
    void startupReportOnlyWhenAsked();
    void changesWhileTheWelcomeWaitsAreSeenAfterOK_data();
    void changesWhileTheWelcomeWaitsAreSeenAfterOK();
};

void TestStartup::firstStartWithoutLocationFile()
{
    MainWindowFixture f;
    QStringList splashAtDialog;
    // Called as each dialog is shown, so each entry pairs the splash's state at that moment with
    // the dialog's title.
    f.dialogs.onShow = [&](const ScriptedDialogs::Shown& s) {
        splashAtDialog << (splashVisible() ? QStringLiteral("splash") : QStringLiteral("none")) + u':' +
                              s.title;
    };
    f.start();
    QCOMPARE(f.dialogs.log(), (QStringList{QStringLiteral("Welcome! | ") + kWelcome,
                                           QStringLiteral("Attention! | ") + kReminder}));
    // The splash window stands behind the welcome message and is gone before the reminder.
    QCOMPARE(splashAtDialog,
             (QStringList{QStringLiteral("splash:Welcome!"), QStringLiteral("none:Attention!")}));
    QVERIFY(!splashVisible());
    QCOMPARE(f.ui().topicList->count(), 0);
    // The line shows the folder the records go to until one is chosen.
    QCOMPARE(f.ui().dataFolderBox->text(), f.dataPath());
    QVERIFY(f.ui().andOption->isChecked());
    QCOMPARE(f.dataFolder.path(), f.dataPath());
    // Once start returns, the cursor is the arrow again.
    QCOMPARE(f.ui().mainWindow->cursor().shape(), Qt::ArrowCursor);
}

void TestStartup::folderWithRecordsIsListedSorted()
{
    MainWindowFixture f;
    // The .ACC, .ACP and lower-case .acc files are records; the .bak file and readme.txt are not
    // listed. The list is sorted by subject, with tildes shown as double quotes, so "Apple "pie""
    // comes first.
    f.writeRecord(QStringLiteral("09132301855.ACC"), QStringLiteral("banana"), QStringLiteral("b"));
    f.writeRecord(QStringLiteral("09132301856.ACP"), QStringLiteral("Apple ~pie~"), QStringLiteral("a"));
    f.writeRecord(QStringLiteral("09132301857.acc"), QStringLiteral("cherry"), QStringLiteral("c"));
    f.writeFile(QStringLiteral("09132301858.bak"), "not a record");
    f.writeFile(QStringLiteral("readme.txt"), "not a record");
    f.writeLocation(f.dataPath());
    f.start();
    QCOMPARE(f.dialogs.log(), QStringList{QStringLiteral("Welcome! | ") + kWelcome});
    QCOMPARE(f.ui().topicList->topics(),
             (QStringList{topic(QStringLiteral("Apple \"pie\""), QStringLiteral("09132301856.ACP")),
                          topic(QStringLiteral("banana"), QStringLiteral("09132301855.ACC")),
                          topic(QStringLiteral("cherry"), QStringLiteral("09132301857.acc"))}));
    QCOMPARE(f.ui().dataFolderBox->text(), f.dataPath());
    QCOMPARE(f.table.count(), 3);
    // The table keeps the subject as it was read, tildes and all; only the listed line turns them
    // into quotes.
    bool tildesKept = false;
    for (int row = 0; row < 3; ++row)
        tildesKept |= f.table.subject(row) == u"Apple ~pie~";
    QVERIFY(tildesKept);
}

void TestStartup::locationFileNamingAMissingFolder()
{
    MainWindowFixture f;
    f.writeRecord(QStringLiteral("09132301855.ACC"), QStringLiteral("here"), QStringLiteral("b"));
    const QString missing = f.rootPath() + QStringLiteral("/gone/");
    f.writeLocation(missing);
    f.start();
    // With the location file naming a missing folder, the error 76 message is the only dialog: no
    // welcome comes before it.
    QCOMPARE(f.dialogs.shown().size(), 1);
    QCOMPARE(f.dialogs.shown()[0].title, QStringLiteral("Attention!"));
    QVERIFY2(f.dialogs.shown()[0].text.startsWith(QStringLiteral("Error : 76 - ")),
             qPrintable(f.dialogs.shown()[0].text));
    QCOMPARE(f.ui().topicList->count(), 0);
    QCOMPARE(f.ui().dataFolderBox->text(), missing);
    QVERIFY(!splashVisible());
    QCOMPARE(f.ui().mainWindow->cursor().shape(), Qt::ArrowCursor);
}

// A location written without quotes is read up to the first comma; ",ignored" and the line end are
// dropped.
void TestStartup::unquotedLocationIsReadToTheComma()
{
    MainWindowFixture f;
    QFile loc(f.configPath());
    QVERIFY(loc.open(QIODevice::WriteOnly));
    loc.write(f.dataPath().toUtf8() + ",ignored\r\n");
    loc.close();
    f.writeRecord(QStringLiteral("09132301855.ACC"), QStringLiteral("here"), QStringLiteral("b"));
    f.start();
    QCOMPARE(f.ui().dataFolderBox->text(), f.dataPath());
    QCOMPARE(f.ui().topicList->count(), 1);
}

void TestStartup::badRecordFileEndsTheReading()
{
    MainWindowFixture f;
    // A subject line with no body line is a bad record: error 62 names the file, and nothing is
    // listed.
    f.writeFile(QStringLiteral("09132301855.ACC"), "\"only a subject\"\r\n");
    f.writeLocation(f.dataPath());
    f.start();
    QCOMPARE(f.dialogs.messages().size(), 2);
    QCOMPARE(f.dialogs.messages()[0], kWelcome);
    QVERIFY2(f.dialogs.messages()[1].startsWith(QStringLiteral("Error : 62 - ")),
             qPrintable(f.dialogs.messages()[1]));
    QVERIFY(f.dialogs.messages()[1].contains(QStringLiteral("09132301855.ACC")));
    QCOMPARE(f.ui().topicList->count(), 0);
}

void TestStartup::filesThatAreNoRecordsDoNotStopTheStart()
{
#ifndef Q_OS_UNIX
    QSKIP("pipes and links are made with POSIX calls");
#else
    MainWindowFixture f;
    f.writeRecord(QStringLiteral("09132301855.ACC"), QStringLiteral("banana"), QStringLiteral("b"));
    f.writeRecord(QStringLiteral("09132301856.ACP"), QStringLiteral("cherry"), QStringLiteral("c"));
    // A pipe would stall the start for good, a device would fill the memory, the sparse
    // file would ask for 100 GB: each under a record's name.
    const QString outside = f.makeFolder(QStringLiteral("outside"));
    // A pipe outside the data folder, reached through a link under a record name.
    QCOMPARE(::mkfifo(QFile::encodeName(outside + QStringLiteral("pipe")).constData(), 0600), 0);
    QVERIFY(QFile::link(outside + QStringLiteral("pipe"), f.dataPath() + QStringLiteral("01010101010.ACC")));
    // A link under a record name to a device that never ends.
    QVERIFY(QFile::link(QStringLiteral("/dev/urandom"), f.dataPath() + QStringLiteral("01010101011.ACC")));
    QCOMPARE(::mkfifo(QFile::encodeName(f.dataPath() + QStringLiteral("01010101012.ACC")).constData(), 0600),
             0);
    QFile huge(f.dataPath() + QStringLiteral("01010101013.ACC"));
    // A sparse file of 100 << 30 = 107374182400 bytes, the number the expected message quotes.
    QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(Q_INT64_C(100) << 30));
    huge.close();
    f.writeLocation(f.dataPath());

    f.start();

    // The start goes on: every record is listed, and the file it left unread is named.
    QCOMPARE(f.ui().topicList->topics(),
             (QStringList{topic(QStringLiteral("banana"), QStringLiteral("09132301855.ACC")),
                          topic(QStringLiteral("cherry"), QStringLiteral("09132301856.ACP"))}));
    QCOMPARE(f.table.count(), 2);
    // Only the oversized file is named; the links, the pipe and the device file bring no message
    // of their own, and the welcome comes first.
    QCOMPARE(f.dialogs.log(),
             (QStringList{QStringLiteral("Welcome! | ") + kWelcome,
                          QStringLiteral("Attention! | Error : 75 - Path/File access error: ") +
                              QDir::toNativeSeparators(f.dataPath() + QStringLiteral("01010101013.ACC")) +
                              QStringLiteral(" is too large (107374182400 bytes; at most ") +
                              QString::number(kLargestRecordFile) +
                              QStringLiteral(" are read); it was "
                                             "not read; the other records were loaded")}));
    QCOMPARE(f.ui().dataFolderBox->text(), f.dataPath());
    QVERIFY(!splashVisible());
    QCOMPARE(f.ui().mainWindow->cursor().shape(), Qt::ArrowCursor);
#endif
}

void TestStartup::longLocationFiles_data()
{
    // The bytes written after the closing quote of the path.
    QTest::addColumn<QByteArray>("tail"); // after the quoted path
    // Any other value pads the path with 'a' up to that many characters.
    QTest::addColumn<int>("pathLength");  // 0: the data folder's path as it is
    QTest::addColumn<bool>("valid");
    const QByteArray megabyte(1 << 20, 'x');
    // A valid short path on the first line, then a megabyte of junk: the folder is still used.
    QTest::newRow("a short path, then a megabyte of junk") << "\r\n" + megabyte << 0 << true;
    QTest::newRow("a path of a megabyte") << QByteArray() << (1 << 20) << false;
    // kLongestFolderPath + 1 is the shortest length refused.
    QTest::newRow("a path one character longer than any folder path")
        << QByteArray("\r\n") << int(kLongestFolderPath) + 1 << false;
}

void TestStartup::longLocationFiles()
{
    QFETCH(QByteArray, tail);
    QFETCH(int, pathLength);
    QFETCH(bool, valid);
    MainWindowFixture f;
    f.writeRecord(QStringLiteral("09132301855.ACC"), QStringLiteral("banana"), QStringLiteral("b"));
    QFile loc(f.configPath());
    QVERIFY(loc.open(QIODevice::WriteOnly));
    const QByteArray path = f.dataPath().toUtf8();
    // The path gets qMax(0, pathLength - path.size()) letters 'a'; with pathLength 0 none. With a
    // path of 40 bytes and pathLength 1 << 20, 1048536 letters follow, so the quoted path is
    // exactly 1048576 characters.
    loc.write('"' + path + QByteArray(qMax(0, pathLength - int(path.size())), 'a') + '"' + tail);
    loc.close();

    f.start();

    // The good case shows only the welcome and lists the one record.
    if (valid) {
        QCOMPARE(f.dialogs.log(), QStringList{QStringLiteral("Welcome! | ") + kWelcome});
        QCOMPARE(f.ui().dataFolderBox->text(), f.dataPath());
        QCOMPARE(f.ui().topicList->count(), 1);
        return;
    }
    // Reported briefly; no folder is set and the reminder follows.
    QCOMPARE(
        f.dialogs.log(),
        (QStringList{QStringLiteral("Attention! | Error : 76 - Path not found: the data location file ") +
                         QDir::toNativeSeparators(f.configPath()) +
                         QStringLiteral(" names a path longer than any folder path (over ") +
                         QString::number(kLongestFolderPath) + QStringLiteral(" characters)"),
                     QStringLiteral("Attention! | ") + kReminder}));
    // The folder used meanwhile is the one the program started in.
    QCOMPARE(f.ui().dataFolderBox->text(), f.dataPath());
    QCOMPARE(f.ui().topicList->count(), 0);
}

void TestStartup::showAllAfterANarrowedList()
{
    MainWindowFixture f;
    for (int i = 0; i < 5; ++i)
        f.writeRecord(QStringLiteral("0913230185%1.ACC").arg(i), QStringLiteral("s%1").arg(i),
                      QStringLiteral("b"));
    f.writeLocation(f.dataPath());
    f.start();
    const QStringList all = f.ui().topicList->topics();
    QCOMPARE(all.size(), 5);
    // Clearing the list and adding back one line leaves the list narrowed as a search would.
    f.ui().topicList->clearTopics(); // as a search leaves it
    f.ui().topicList->addTopics({all[2]});
    // Show all lists the table, not the folder: a file removed meanwhile is still listed.
    QFile::remove(f.dataPath() + QStringLiteral("09132301850.ACC"));
    QTest::mouseClick(f.ui().showAllButton, Qt::LeftButton);
    QCOMPARE(f.ui().topicList->topics(), all);
    // The progress bar is back at 0 and the cursor at the arrow when Show all ends.
    QCOMPARE(f.ui().progressBar->value(), 0);
    QCOMPARE(f.ui().mainWindow->cursor().shape(), Qt::ArrowCursor);
}

void TestStartup::progressRunsThroughTwoHundredAndEndsAtZero()
{
    MainWindowFixture f;
    // 450 records, r0000.ACC to r0449.ACC, with empty bodies.
    for (int i = 0; i < 450; ++i)
        f.writeRecord(QStringLiteral("r%1.ACC").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("s%1").arg(i),
                      QString());
    f.writeLocation(f.dataPath());
    f.start();
    // The spy starts after start(), so it sees only the values Show all sets.
    QSignalSpy positions(f.ui().progressBar, &QProgressBar::valueChanged);
    QTest::mouseClick(f.ui().showAllButton, Qt::LeftButton);
    QList<int> expected;
    // The bar counts each run of up to 200 rows from 1: 450 rows give 1 to 200, 1 to 200, 1 to 50,
    // then a final 0.
    for (int run : {200, 200, 50})
        for (int p = 1; p <= run; ++p)
            expected << p;
    expected << 0;
    QList<int> seen;
    for (const QList<QVariant>& args : positions)
        seen << args[0].toInt();
    QCOMPARE(seen, expected);
    QCOMPARE(f.ui().topicList->count(), 450);
}

void TestStartup::moreThan32000Records()
{
    MainWindowFixture f;
    const QByteArray bytes = "\"s\"\r\n\"b\"\r\n";
    // i runs from 0 to Capacity inclusive, so Capacity + 1 files are written, names padded to 11
    // digits.
    for (int i = 0; i <= RecordTable::Capacity; ++i)
        f.writeFile(QStringLiteral("%1.ACC").arg(i, 11, 10, QLatin1Char('0')), bytes);
    f.writeLocation(f.dataPath());
    f.start();
    // The welcome comes first, then error 9 for the one file past the limit; the table and the
    // list both stop at Capacity.
    QCOMPARE(f.dialogs.messages().size(), 2);
    QCOMPARE(
        f.dialogs.messages()[1],
        QStringLiteral("Error : 9 - Subscript out of range: the record table holds at most 32000 records"));
    QCOMPARE(f.ui().topicList->count(), RecordTable::Capacity);
    QCOMPARE(f.table.count(), RecordTable::Capacity);
    // Show all walks to the table's last row without an error.
    f.dialogs.clear();
    QTest::mouseClick(f.ui().showAllButton, Qt::LeftButton);
    QVERIFY(f.dialogs.shown().isEmpty());
    QCOMPARE(f.ui().topicList->count(), RecordTable::Capacity);
}

// The start-up report a measuring run asks for through the environment: nothing without
// it; with it, the welcome-like message answered once painted, one line once the main
// window is shown with its list painted, and the end of the program.
void TestStartup::startupReportOnlyWhenAsked()
{
    MainWindowFixture f;
    f.writeRecord(QStringLiteral("09132301855.ACC"), QStringLiteral("banana"), QStringLiteral("b"));
    f.writeRecord(QStringLiteral("09132301856.ACP"), QStringLiteral("apple"), QStringLiteral("a"));
    f.writeLocation(f.dataPath());
    f.start();
    // Without the environment variables the report is not asked for.
    QVERIFY(!StartupReport(f.ctx()).asked());
    // Hidden here so the show() below, with windowShown(), is what the report answers.
    f.ui().mainWindow->hide(); // shown again below, as the program shows it after start-up

    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/report");
    qputenv("QUENLARK_STARTUP_REPORT", QFile::encodeName(file));
    // With "exit" the report ends the program once written; endProgramCalls counts that end.
    qputenv("QUENLARK_STARTUP_REPORT_THEN", "exit");
    const auto unset = qScopeGuard([] {
        qunsetenv("QUENLARK_STARTUP_REPORT");
        qunsetenv("QUENLARK_STARTUP_REPORT_THEN");
    });
    StartupReport report(f.ctx());
    QVERIFY(report.asked());
    QMessageBox welcome(QMessageBox::NoIcon, QStringLiteral("Welcome!"), QStringLiteral("Click OK"),
                        QMessageBox::Ok, f.ui().mainWindow);
    // The box must close with Ok; after ten seconds the timer rejects it, so a missing answer
    // fails the comparison instead of waiting for ever.
    QTimer::singleShot(10000, &welcome, &QMessageBox::reject); // never left waiting
    QCOMPARE(welcome.exec(), int(QMessageBox::Ok));
    QVERIFY(!QFile::exists(file)); // not before the main window is shown

    // Milliseconds times 1000000 give nanoseconds, the unit of shown_ns, taken just before the
    // window is shown so the reported time cannot be earlier.
    const qint64 before = qint64(QDateTime::currentMSecsSinceEpoch()) * 1'000'000;
    f.ui().mainWindow->show();
    report.windowShown();
    QTRY_COMPARE(f.endProgramCalls, 1);
    QFile out(file);
    QVERIFY(out.open(QIODevice::ReadOnly));
    const QString line = QString::fromLatin1(out.readAll());
    // The file holds exactly one line of three fields.
    const QRegularExpressionMatch m =
        QRegularExpression(
            QStringLiteral("^quenlark-startup shown_ns=(\\d+) records=(\\d+) answered=(\\d+)\n$"))
            .match(line);
    QVERIFY2(m.hasMatch(), qPrintable(line));
    QVERIFY(m.captured(1).toLongLong() >= before);
    // records is the two records written above; answered is the one box answered.
    QCOMPARE(m.captured(2).toInt(), 2);
    QCOMPARE(m.captured(3).toInt(), 1);
    // Reported once only.
    f.ui().mainWindow->repaint();
    QTest::qWait(50);
    QCOMPARE(f.endProgramCalls, 1);
}

void TestStartup::changesWhileTheWelcomeWaitsAreSeenAfterOK_data()
{
    // True: the changes wait until the reading ahead has ended; false: they are made at once,
    // wherever the reading is.
    QTest::addColumn<bool>("afterReading"); // the changes made once the folder was read ahead
    QTest::newRow("after the folder was read ahead") << true;
    QTest::newRow("while it may still be read") << false;
}

// The folder is read while the welcome waits for OK. Files added, rewritten (with
// another size, and with the same size) and removed while the box waits are seen after
// OK exactly as a start that read the folder only then sees them: the same rows and the
// same list, and the welcome the only message.
void TestStartup::changesWhileTheWelcomeWaitsAreSeenAfterOK()
{
    QFETCH(bool, afterReading);
    MainWindowFixture f;
    QStringList names;
    for (int i = 0; i < 200; ++i) {
        names << QStringLiteral("%1.ACC").arg(10000000000LL + i);
        f.writeRecord(names.back(), QStringLiteral("subject %1").arg(i, 3, 10, QChar(u'0')),
                      QStringLiteral("body %1").arg(i));
    }
    f.writeLocation(f.dataPath());
    // The count of ended read-aheads before this start; a higher count inside onShow shows that
    // this start's reading has ended.
    const int ended = FolderReadingAhead::endedSoFar();
    bool changed = false;
    bool readAhead = false;
    f.dialogs.onShow = [&](const ScriptedDialogs::Shown& shown) {
        if (shown.title != u"Welcome!")
            return;
        if (afterReading) {
            // A guard against waiting for ever, not a measure: the reading ends long before.
            const QDeadlineTimer guard(60000);
            // Polls every millisecond until the count rises or the 60-second guard expires.
            while (FolderReadingAhead::endedSoFar() == ended && !guard.hasExpired())
                QThread::msleep(1);
        }
        readAhead = FolderReadingAhead::endedSoFar() > ended;
        f.writeRecord(QStringLiteral("20000000001.ACC"), QStringLiteral("added while waiting"),
                      QStringLiteral("new"));
        // The same name rewritten with a longer body, so its size changes.
        f.writeRecord(names[5], QStringLiteral("changed while waiting"),
                      QStringLiteral("a longer body than before"));
        // "subject 006" becomes "SUBJECT 006" and "body 6" becomes "BODY 6": the file keeps its
        // size exactly, so only its content shows the change.
        f.writeRecord(names[6], QStringLiteral("SUBJECT 006"), QStringLiteral("BODY 6"));
        // The removed file must be gone from both the table and the list after OK.
        QVERIFY(QFile::remove(f.dataPath() + names[7]));
        changed = true;
    };
    f.start();
    QVERIFY(changed);
    // Only the first row requires the reading to have ended before the changes; the second accepts
    // either timing.
    if (afterReading)
        QVERIFY(readAhead);
    QCOMPARE(f.dialogs.log(), QStringList{QStringLiteral("Welcome! | ") + kWelcome});

    // The expected rows come from a plain read of the folder as it is now, into a table of its
    // own.
    RecordTable plain;
    readAllRecords(DataFolder(f.dataPath()), plain, {}, 0, ReadingPlan{1, 64});
    QCOMPARE(f.table.count(), plain.count());
    for (int row = 0; row < plain.count(); ++row) {
        QCOMPARE(f.table.fileName(row), plain.fileName(row));
        QCOMPARE(f.table.subject(row), plain.subject(row));
        QCOMPARE(f.table.body(row), plain.body(row));
        QCOMPARE(f.table.searchable(row), plain.searchable(row));
    }
    QStringList want;
    // The expected list follows the plain table's topic order, the order the list uses.
    for (const int row : plain.topicOrder())
        want << plain.topicLine(row);
    QCOMPARE(f.ui().topicList->topics(), want);
    const QString all = want.join(u'|');
    QVERIFY(all.contains(QStringLiteral("added while waiting")));
    QVERIFY(all.contains(QStringLiteral("changed while waiting")));
    QVERIFY(all.contains(QStringLiteral("SUBJECT 006")));
    // The removed file's name appears in no listed line.
    QVERIFY(!all.contains(names[7]));
}

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
