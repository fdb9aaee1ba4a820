// The copy window and Start Copy, driven through the main window's "Copy Data" button.
#include "copytool/CopyWindow.h"
#include "platform/DriveList.h"
#include "platform/FolderList.h"
#include "platform/TextBoxes.h"
#include "support/Fixture.h"
#include "support/FolderLists.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace quenlark;
using namespace quenlark::test;

namespace {

const QString kComplete = QStringLiteral("Attention | Backup complete!");
const QString kReminder =
    QStringLiteral("Attention | Reminder: If you copied files into your current data folder, you "
                   "will need to restart the program when you return to it.");

QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        QFAIL(qPrintable(QStringLiteral("cannot write ") + path));
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

} // namespace

class TestCopyWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> f;
    QString source; // a folder of records besides the data folder

    CopyControls& open()
    {
        QTest::mouseClick(f->ui().BCHCButton6, Qt::LeftButton);
        auto* w = f->window().findChild<CopyWindow*>(QStringLiteral("Form3"));
        if (!w)
            qFatal("the copy window did not open");
        return w->controls();
    }
    // Points the lists at 'folder' and sets it as From or To with the "<-Set Path" buttons.
    void setFrom(CopyControls& c, const QString& folder)
    {
        c.Dir1->setPath(folder);
        QTest::mouseClick(c.BCHCButton2, Qt::LeftButton);
    }
    void setTo(CopyControls& c, const QString& folder)
    {
        c.Dir1->setPath(folder);
        QTest::mouseClick(c.BCHCButton3, Qt::LeftButton);
    }
    void tick(QCheckBox* box, bool on)
    {
        if (box->isChecked() != on)
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QCOMPARE(box->isChecked(), on);
    }
    QString warning(const QString& destination) const
    {
        return QStringLiteral("Are you absolutely sure? | **WARNING** - You will be deleting all files in ") +
               destination + QStringLiteral(" before you start copying files.  Are you sure?");
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        f->writeLocation(f->dataPath());
        source = f->makeFolder(QStringLiteral("source"));
        for (const char* name :
             {"09132301855.ACP", "09132301856.ACC", "09132301857.acp", "09132301858.acc", "notes.txt"})
            writeFile(source + QLatin1String(name), QByteArray("\"") + name + "\"\r\n\"body\"\r\n");
        f->start();
        f->dialogs.clear();
    }
    void cleanup() { f.reset(); }

    void firstOpeningTicksTheOptionsAndStartsFromTheDataFolder()
    {
        CopyControls& c = open();
        QVERIFY(c.Form3->isVisible());
        QVERIFY(!f->ui().Form1->isVisible());
        QVERIFY(c.Check1->isChecked() && c.Check2->isChecked() && c.Check3->isChecked());
        QCOMPARE(c.Text3->text(), f->dataPath());
        QCOMPARE(c.Text1->text(), f->dataPath());
        QVERIFY(c.Text2->text().isEmpty());
        QVERIFY(c.Text1->isReadOnly() && c.Text2->isReadOnly() && c.Text3->isReadOnly());
        QVERIFY(f->dialogs.shown().isEmpty());
    }

    void setPathButtonsFillOnlyTheirBox()
    {
        QDir(f->dataPath()).mkdir(QStringLiteral("sub"));
        CopyControls& c = open();
        QVERIFY(doubleClickFolder(c.Dir1, QStringLiteral("sub")));
        const QString sub = f->dataPath() + QStringLiteral("sub") + QDir::separator();
        QCOMPARE(c.Text1->text(), sub);
        QTest::mouseClick(c.BCHCButton3, Qt::LeftButton);
        QCOMPARE(c.Text2->text(), sub);
        QCOMPARE(c.Text3->text(), f->dataPath());
        QVERIFY(enterFolder(c.Dir1, QStringLiteral("data")));
        QTest::mouseClick(c.BCHCButton2, Qt::LeftButton);
        QCOMPARE(c.Text3->text(), f->dataPath());
        QCOMPARE(c.Text2->text(), sub);
    }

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
        writeFile(backup + QStringLiteral("09132301855.ACP"), "old");
        CopyControls& c = open();
        setFrom(c, source);
        setTo(c, backup);
        tick(c.Check1, false);
        tick(c.Check2, flagged);
        tick(c.Check3, unflagged);
        QTest::mouseClick(c.BCHCButton1, Qt::LeftButton);
        QCOMPARE(f->dialogs.log(), QStringList(kComplete));
        for (const QString& name : copied)
            QCOMPARE(readFile(backup + name), readFile(source + name));
        if (!flagged && unflagged)
            QCOMPARE(readFile(backup + QStringLiteral("09132301855.ACP")), QByteArray("old"));
        copied << QStringLiteral("09132301855.ACP");
        copied.removeDuplicates();
        copied.sort();
        QCOMPARE(namesIn(backup), copied);
        QCOMPARE(namesIn(source).size(), 5);
        QVERIFY(c.Form3->isVisible());
    }

    void cleanUpRemovesOnlyTheDestinationsRecordsOnYes()
    {
        const QString backup = f->makeFolder(QStringLiteral("backup"));
        for (const char* name : {"01010101010.ACP", "02020202020.acc", "keep.txt"})
            writeFile(backup + QLatin1String(name), "x");
        CopyControls& c = open();
        setFrom(c, source);
        setTo(c, backup);
        tick(c.Check3, false);
        f->dialogs.answerYes();
        QTest::mouseClick(c.BCHCButton1, Qt::LeftButton);
        QCOMPARE(f->dialogs.log(), QStringList({warning(backup), kComplete}));
        QCOMPARE(namesIn(backup), QStringList({"09132301855.ACP", "09132301857.acp", "keep.txt"}));
    }

    void cleanUpAnsweredNoStopsWithoutTheReminder()
    {
        const QString data = f->dataPath();
        writeFile(data + QStringLiteral("01010101010.ACP"), "mine");
        CopyControls& c = open();
        setFrom(c, source);
        setTo(c, data);
        f->dialogs.answerNo();
        QTest::mouseClick(c.BCHCButton1, Qt::LeftButton);
        QCOMPARE(f->dialogs.log(),
                 QStringList({warning(data), QStringLiteral("Attention! | File copy process stopped!")}));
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
            QCOMPARE(to.compare(f->dataPath(), Qt::CaseInsensitive), 0);
        }
        CopyControls& c = open();
        setFrom(c, source);
        setTo(c, to);
        tick(c.Check1, false);
        QTest::mouseClick(c.BCHCButton1, Qt::LeftButton);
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
        if (emptyFrom) {
            setTo(c, f->dataPath());
            c.Text3->setText(QString());
        }
        writeFile(f->dataPath() + QStringLiteral("01010101010.ACP"), "mine");
        QTest::mouseClick(c.BCHCButton1, Qt::LeftButton); // no question queued: none may be asked
        QCOMPARE(f->dialogs.log(), log);
        QCOMPARE(namesIn(f->dataPath()), QStringList(QStringLiteral("01010101010.ACP")));
    }

    void theSameFolderAsFromAndToIsRefusedBeforeAnythingIsDeleted_data()
    {
        QTest::addColumn<QString>("to"); // a spelling of the source folder
        QTest::newRow("same text") << "source/";
        QTest::newRow("through dot-dot") << "source/../source/";
#ifdef Q_OS_UNIX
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
        c.Text2->setText(QDir::toNativeSeparators(f->rootPath() + u'/' + to));
        QVERIFY(c.Check1->isChecked());
        QTest::mouseClick(c.BCHCButton1, Qt::LeftButton); // no answer queued: the question must not come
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
        tick(c.Check1, cleanUp);
        if (cleanUp) {
            f->dialogs.answerYes();
            f->dialogs.onShow = [&](const ScriptedDialogs::Shown&) { QDir(backup).removeRecursively(); };
        } else {
            QVERIFY(QDir(backup).removeRecursively());
        }
        QTest::mouseClick(c.BCHCButton1, Qt::LeftButton);
        f->dialogs.onShow = nullptr;
        const QStringList log = f->dialogs.log();
        QCOMPARE(log.size(), cleanUp ? 2 : 1);
        QCOMPARE(log.last(), QStringLiteral("Attention! | Error : 76 - Path not found: ") + backup);
        QCOMPARE(c.Form3->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(namesIn(source).size(), 5);
    }

    void theHourglassShowsUntilBackupCompleteIsClosed()
    {
        const QString backup = f->makeFolder(QStringLiteral("backup"));
        CopyControls& c = open();
        setFrom(c, source);
        setTo(c, backup);
        tick(c.Check1, false);
        bool busyAtMessage = false;
        f->dialogs.onShow = [&](const ScriptedDialogs::Shown&) {
            busyAtMessage = c.Form3->cursor().shape() == Qt::WaitCursor;
        };
        QTest::mouseClick(c.BCHCButton1, Qt::LeftButton);
        f->dialogs.onShow = nullptr;
        QCOMPARE(f->dialogs.log(), QStringList(kComplete));
        QVERIFY(busyAtMessage);
        QCOMPARE(c.Form3->cursor().shape(), Qt::ArrowCursor);
    }

    void makeFolderRefusesBlankAndQuotedNames_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        const QString blank =
            QStringLiteral("Attention | You can't have blank folder names! - Operation cancelled!");
        QTest::newRow("empty or cancelled") << "" << blank;
        QTest::newRow("blanks only") << "   " << blank;
        QTest::newRow("quotation mark") << "a\"b"
                                        << "Attention! | No quotation marks allowed!";
    }
    void makeFolderRefusesBlankAndQuotedNames()
    {
        QFETCH(QString, answer);
        QFETCH(QString, message);
        CopyControls& c = open();
        const QStringList before = QDir(f->dataPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        f->dialogs.answerInput(answer);
        QTest::mouseClick(c.BCHCButton4, Qt::LeftButton);
        QCOMPARE(f->dialogs.log(),
                 QStringList({QStringLiteral("Folder name needed | Please enter the folder name to create:"),
                              message}));
        QCOMPARE(QDir(f->dataPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QCOMPARE(c.Text1->text(), f->dataPath());
    }

    void makeFolderCreatesAndOpensTheFolderButKeepsTheDataFolder()
    {
        CopyControls& c = open();
        f->dialogs.answerInput(QStringLiteral("New Backup"));
        QTest::mouseClick(c.BCHCButton4, Qt::LeftButton);
        const QString made = f->dataPath() + QStringLiteral("New Backup") + QDir::separator();
        QVERIFY(QFileInfo(made).isDir());
        QCOMPARE(c.Text1->text(), made);
        QCOMPARE(c.Dir1->path() + QDir::separator(), made);
        QCOMPARE(c.Text3->text(), f->dataPath());
        QVERIFY(c.Text2->text().isEmpty());
        QCOMPARE(f->dataFolder.path(), f->dataPath());
        QCOMPARE(f->dialogs.log().size(), 1);

        // The same name again: the error message, and nothing moves.
        QVERIFY(enterFolder(c.Dir1, QStringLiteral("data")));
        f->dialogs.clear();
        f->dialogs.answerInput(QStringLiteral("New Backup"));
        QTest::mouseClick(c.BCHCButton4, Qt::LeftButton);
        QCOMPARE(f->dialogs.log().size(), 2);
        QCOMPARE(f->dialogs.log().last(),
                 QStringLiteral("Attention! | Error : 75 - Path/File access error: ") + f->dataPath() +
                     QStringLiteral("New Backup exists already"));
        QCOMPARE(c.Text1->text(), f->dataPath());
    }

    void reopeningKeepsEveryValue()
    {
        const QString backup = f->makeFolder(QStringLiteral("backup"));
        CopyControls& c = open();
        setTo(c, backup);
        tick(c.Check2, false);
        tick(c.Check1, false);
        QTest::mouseClick(c.BCHCButton5, Qt::LeftButton);
        QVERIFY(f->ui().Form1->isVisible());
        QVERIFY(!c.Form3->isVisible());

        CopyControls& again = open();
        QCOMPARE(again.Form3, c.Form3);
        QCOMPARE(again.Text2->text(), backup);
        QCOMPARE(again.Text3->text(), f->dataPath());
        QCOMPARE(again.Text1->text(), backup);
        QVERIFY(!again.Check1->isChecked() && !again.Check2->isChecked() && again.Check3->isChecked());
        again.Form3->close(); // by the frame: back to the main window as well
        QVERIFY(f->ui().Form1->isVisible());
        QVERIFY(f->dialogs.shown().isEmpty());
    }

    void drivesMoveTheListsAndDrivesNotReadyAreReported()
    {
        const QString b = f->makeFolder(QStringLiteral("driveB"));
        CopyControls& c = open();
        c.Drive1->setDrives({{f->dataPath(), QString()},
                             {b, QStringLiteral("Stick")},
                             {f->rootPath() + QStringLiteral("/gone/"), QStringLiteral("Gone")}});
        c.Drive1->setCurrentIndex(1);
        QCOMPARE(c.Text1->text(), b);
        c.Drive1->setCurrentIndex(2);
        QCOMPARE(f->dialogs.shown().size(), 1);
        QCOMPARE(f->dialogs.shown()[0].title, QStringLiteral("Error!"));
        QVERIFY2(f->dialogs.shown()[0].text.startsWith(QStringLiteral("71 : Disk not ready")),
                 qPrintable(f->dialogs.shown()[0].text));
        QCOMPARE(c.Text1->text(), c.Drive1->driveText());
        QCOMPARE(c.Dir1->path() + QDir::separator(), b);
    }

    void everyControlIsNamedForAScreenReader()
    {
        CopyControls& c = open();
        const QList<std::tuple<QWidget*, QString, QString>> expected{
            {c.Check1, "Delete files in destination folder before copy",
             "Place a check here to delete all files in the destination folder before beginning the copy "
             "process."},
            {c.Check2, "Copy flagged items", "Click here to copy private (flagged) items"},
            {c.Check3, "Copy unflagged items", "Click here to copy all non-private (not flagged) items"},
            {c.Text1, "Choose a path below:",
             "This displays what drive and directory you have chosen.  After choosing a location, click one "
             "of the SET "
             "PATH buttons above."},
            {c.Text2, "To:", ""},
            {c.Text3, "From", ""},
            {c.Drive1, "Drive", "Choose a drive letter."},
            {c.Dir1, "Folder", "Choose a folder."},
            {c.BCHCButton1, "Start Copy", ""},
            {c.BCHCButton2, "<-Set Path (From)", "Puts the chosen path into the From box."},
            {c.BCHCButton3, "<-Set Path (To)", "Puts the chosen path into the To box."},
            {c.BCHCButton4, "Make Folder", ""},
            {c.BCHCButton5, "Cancel/Go back to main program", ""},
        };
        for (const auto& [w, name, description] : expected) {
            QCOMPARE(w->accessibleName(), name);
            QCOMPARE(w->accessibleDescription(), description);
        }
        QCOMPARE(c.Text1->toolTip(), std::get<2>(expected[3]));
    }
};

QTEST_MAIN(TestCopyWindow)
#include "test_copywindow.moc"
