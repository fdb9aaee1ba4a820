// The start-up sequence and the record list: first start, a folder of records, a
// location file naming a missing folder, bad record files, Show all and its progress,
// and the 32000-record limit.
#include "platform/ProgressBar.h"
#include "platform/TextBoxes.h"
#include "platform/TopicListBox.h"
#include "store/RecordTable.h"
#include "store/TopicLine.h"
#include "support/Fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

using namespace quenlark;
using namespace quenlark::test;

namespace {

// The exact text of the Welcome! box; the tests compare whole dialog logs against it, so its
// wording here and in the start-up must agree.
const QString kWelcome =
    QStringLiteral("Welcome to the Quenlark Information Manager!  Click OK to load your data.");
// The Attention! text shown on a start with no location file; firstStartWithoutLocationFile
// expects it right after the welcome.
const QString kReminder = QStringLiteral("It is important you set a location for your data at the bottom of "
                                         "the next screen - click OK and then the Data "
                                         "Location button now to define this location - the location of this "
                                         "program is an OK location to use if you wish.");

// Builds a line as the topic list shows it: the subject, 101 spaces, "- Record : " and the file
// name. For example, topic("banana", "09132301855.ACC") is "banana", then 101 blanks, then "-
// Record : 09132301855.ACC".
QString topic(const QString& subject, const QString& name)
{
    return subject + QString(101, u' ') + QStringLiteral("- Record : ") + name;
}

// The splash window is found by its object name Form5; a hidden one counts as gone.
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
    void showAllAfterANarrowedList();
    void progressRunsThroughTwoHundredAndEndsAtZero();
    void moreThan32000Records();
};

// No location file is written here, so the start-up takes the first-start path: the welcome, then
// the reminder, an empty list and an empty folder box.
void TestStartup::firstStartWithoutLocationFile()
{
    MainWindowFixture f;
    QStringList splashAtDialog;
    // The hook runs as each scripted box is shown, so the splash state is taken at that moment,
    // not after start() returns.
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
    QVERIFY(f.ui().dataFolderBox->text().isEmpty());
    QVERIFY(f.ui().andOption->isChecked());
    // The data folder stays at the fixture's path even though the box at the bottom shows nothing.
    QCOMPARE(f.dataFolder.path(), f.dataPath());
    QCOMPARE(f.ui().mainWindow->cursor().shape(), Qt::ArrowCursor);
}

void TestStartup::folderWithRecordsIsListedSorted()
{
    MainWindowFixture f;
    // Both .ACC and .ACP, in either case, count as records; the .bak and .txt files must be
    // neither listed nor counted.
    f.writeRecord(QStringLiteral("09132301855.ACC"), QStringLiteral("banana"), QStringLiteral("b"));
    f.writeRecord(QStringLiteral("09132301856.ACP"), QStringLiteral("Apple ~pie~"), QStringLiteral("a"));
    f.writeRecord(QStringLiteral("09132301857.acc"), QStringLiteral("cherry"), QStringLiteral("c"));
    f.writeFile(QStringLiteral("09132301858.bak"), "not a record");
    f.writeFile(QStringLiteral("readme.txt"), "not a record");
    f.writeLocation(f.dataPath());
    f.start();
    QCOMPARE(f.dialogs.log(), QStringList{QStringLiteral("Welcome! | ") + kWelcome});
    // The order follows the subjects, not the file names: 09132301856 comes first for Apple, then
    // 855 and 857. The list shows the tildes of "Apple ~pie~" as double quotes.
    QCOMPARE(f.ui().topicList->topics(),
             (QStringList{topic(QStringLiteral("Apple \"pie\""), QStringLiteral("09132301856.ACP")),
                          topic(QStringLiteral("banana"), QStringLiteral("09132301855.ACC")),
                          topic(QStringLiteral("cherry"), QStringLiteral("09132301857.acc"))}));
    QCOMPARE(f.ui().dataFolderBox->text(), f.dataPath());
    QCOMPARE(f.table.count(), 3);
    // The table keeps the tildes as written; its row order is not checked here, so all three rows
    // are searched.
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
    // A missing folder gives a single Attention! box with error 76, and no Welcome! box before it.
    QCOMPARE(f.dialogs.shown().size(), 1);
    QCOMPARE(f.dialogs.shown()[0].title, QStringLiteral("Attention!"));
    QVERIFY2(f.dialogs.shown()[0].text.startsWith(QStringLiteral("Error : 76 - ")),
             qPrintable(f.dialogs.shown()[0].text));
    QCOMPARE(f.ui().topicList->count(), 0);
    // The folder box still shows the path from the location file, though nothing could be read
    // there.
    QCOMPARE(f.ui().dataFolderBox->text(), missing);
    QVERIFY(!splashVisible());
    QCOMPARE(f.ui().mainWindow->cursor().shape(), Qt::ArrowCursor);
}

void TestStartup::unquotedLocationIsReadToTheComma()
{
    MainWindowFixture f;
    QFile loc(f.configPath());
    QVERIFY(loc.open(QIODevice::WriteOnly));
    // The path is written bare, without quotes, and followed by ",ignored": the reader must stop
    // at the comma, as the field reader does with an unquoted field.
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
    // A record with its subject alone: reading the body field fails with error 62, and the error
    // names the file.
    f.writeFile(QStringLiteral("09132301855.ACC"), "\"only a subject\"\r\n");
    f.writeLocation(f.dataPath());
    f.start();
    QCOMPARE(f.dialogs.messages().size(), 2);
    QCOMPARE(f.dialogs.messages()[0], kWelcome);
    QVERIFY2(f.dialogs.messages()[1].startsWith(QStringLiteral("Error : 62 - ")),
             qPrintable(f.dialogs.messages()[1]));
    QVERIFY(f.dialogs.messages()[1].contains(QStringLiteral("09132301855.ACC")));
    // The failure ends the reading, so not even the one subject is listed.
    QCOMPARE(f.ui().topicList->count(), 0);
}

void TestStartup::showAllAfterANarrowedList()
{
    MainWindowFixture f;
    // The names run from 09132301850.ACC to 09132301854.ACC.
    for (int i = 0; i < 5; ++i)
        f.writeRecord(QStringLiteral("0913230185%1.ACC").arg(i), QStringLiteral("s%1").arg(i),
                      QStringLiteral("b"));
    f.writeLocation(f.dataPath());
    f.start();
    const QStringList all = f.ui().topicList->topics();
    QCOMPARE(all.size(), 5);
    f.ui().topicList->clearTopics(); // as a search leaves it
    f.ui().topicList->addTopics({all[2]});
    // Show all lists the table, not the folder: a file removed meanwhile is still listed.
    QFile::remove(f.dataPath() + QStringLiteral("09132301850.ACC"));
    QTest::mouseClick(f.ui().showAllButton, Qt::LeftButton);
    QCOMPARE(f.ui().topicList->topics(), all);
    // Show all ends with the progress bar back at zero and the arrow cursor.
    QCOMPARE(f.ui().progressBar->value(), 0);
    QCOMPARE(f.ui().mainWindow->cursor().shape(), Qt::ArrowCursor);
}

void TestStartup::progressRunsThroughTwoHundredAndEndsAtZero()
{
    MainWindowFixture f;
    // The names run from r0000.ACC to r0449.ACC, padded to four digits, and each record has an
    // empty body.
    for (int i = 0; i < 450; ++i)
        f.writeRecord(QStringLiteral("r%1.ACC").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("s%1").arg(i),
                      QString());
    f.writeLocation(f.dataPath());
    f.start();
    // The spy is made after start(), so only the values set by Show all are caught.
    QSignalSpy positions(f.ui().progressBar, &QProgressBar::valueChanged);
    QTest::mouseClick(f.ui().showAllButton, Qt::LeftButton);
    QList<int> expected;
    // The bar counts in runs of 200 and starts again after each run: 450 records give 1..200,
    // 1..200, 1..50, and then a final 0.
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
    // The loop runs from 0 to Capacity inclusive, one file more than the table holds. Names are
    // padded to eleven digits, e.g. 00000000042.ACC, and each is a minimal record with subject "s"
    // and body "b".
    for (int i = 0; i <= RecordTable::Capacity; ++i)
        f.writeFile(QStringLiteral("%1.ACC").arg(i, 11, 10, QLatin1Char('0')), bytes);
    f.writeLocation(f.dataPath());
    f.start();
    // The second message, after the welcome, is error 9; the records up to the limit are still
    // listed and kept.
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

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
