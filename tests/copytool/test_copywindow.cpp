// The copy window, opened through the main window's "Copy Data" button.
#include "platform/DriveList.h"
#include "platform/TextBoxes.h"
#include "support/FolderLists.h"
#include "CopyWindowFixture.h"

using namespace quenlark;
using namespace quenlark::test;

class TestCopyWindow : public QObject, public CopyWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    void init() { setUp(); }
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

    // Load reports in the window's own form, a folder of the list with the common one.
    void foldersThatVanishedAreReported()
    {
        QDir(f->dataPath()).mkdir(QStringLiteral("gone"));
        const QString data = QDir::cleanPath(f->dataPath());
        QVERIFY(QDir().rename(data, data + QStringLiteral("-moved")));
        CopyControls& c = open();
        QCOMPARE(f->dialogs.log(),
                 QStringList(QStringLiteral("Error! | 76 : Path not found: ") + f->dataPath()));
        QVERIFY(c.Check1->isChecked() && c.Check2->isChecked() && c.Check3->isChecked());
        QVERIFY(c.Text3->text().isEmpty());

        QVERIFY(QDir().rename(data + QStringLiteral("-moved"), data));
        c.Dir1->setPath(f->dataPath());
        QVERIFY(QDir(f->dataPath() + QStringLiteral("gone")).removeRecursively());
        f->dialogs.clear();
        QVERIFY(doubleClickFolder(c.Dir1, QStringLiteral("gone")));
        QCOMPARE(f->dialogs.log(), QStringList(QStringLiteral("Attention! | Error : 76 - Path not found: ") +
                                               f->dataPath() + QStringLiteral("gone")));
        QCOMPARE(c.Text1->text(), f->dataPath());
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