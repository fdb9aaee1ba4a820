// The copy window, opened through the main window's "Copy Data" button.
#include "widgets/DriveList.h"
#include "widgets/TextBoxes.h"
#include "support/FolderLists.h"
#include "CopyWindowFixture.h"

using namespace quenlark;
using namespace quenlark::test;

class TestCopyWindow : public QObject, public CopyWindowFixture
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs init before every test function and cleanup after it, so each test opens the
    // window on a freshly set-up fixture and scripted dialog log.
    void init() { setUp(); }
    void cleanup() { f.reset(); }

    void firstOpeningTicksTheOptionsAndStartsFromTheDataFolder()
    {
        CopyControls& c = open();
        QVERIFY(c.copyWindow->isVisible());
        // Opening the copy window hides the main window; Cancel or closing the frame brings it
        // back, as reopeningKeepsEveryValue checks.
        QVERIFY(!f->ui().mainWindow->isVisible());
        QVERIFY(c.clearDestinationBox->isChecked() && c.copyFlaggedBox->isChecked() &&
                c.copyUnflaggedBox->isChecked());
        QCOMPARE(c.fromPathBox->text(), f->dataPath());
        QCOMPARE(c.chosenPathBox->text(), f->dataPath());
        QVERIFY(c.toPathBox->text().isEmpty());
        // The path boxes are read-only, so a user changes them only through the folder list, the
        // drive list and the Set Path buttons; tests that need another value set the text from
        // code.
        QVERIFY(c.chosenPathBox->isReadOnly() && c.toPathBox->isReadOnly() && c.fromPathBox->isReadOnly());
        // An empty shown() list means a normal first opening raises no message box at all.
        QVERIFY(f->dialogs.shown().isEmpty());
    }

    void setPathButtonsFillOnlyTheirBox()
    {
        QDir(f->dataPath()).mkdir(QStringLiteral("sub"));
        CopyControls& c = open();
        // Double-clicking a folder opens it and writes it into the chosen box with a trailing
        // separator: the data path plus "sub" plus QDir::separator().
        QVERIFY(doubleClickFolder(c.folderList, QStringLiteral("sub")));
        const QString sub = f->dataPath() + QStringLiteral("sub") + QDir::separator();
        QCOMPARE(c.chosenPathBox->text(), sub);
        QTest::mouseClick(c.setToPathButton, Qt::LeftButton);
        QCOMPARE(c.toPathBox->text(), sub);
        QCOMPARE(c.fromPathBox->text(), f->dataPath());
        // Moving the list back to the data folder lets Set Path (From) take a different chosen
        // path from the one To took, so each button is seen to fill only its own box.
        QVERIFY(enterFolder(c.folderList, QStringLiteral("data")));
        QTest::mouseClick(c.setFromPathButton, Qt::LeftButton);
        QCOMPARE(c.fromPathBox->text(), f->dataPath());
        QCOMPARE(c.toPathBox->text(), sub);
    }

    void makeFolderRefusesBlankAndQuotedNames_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        const QString blank =
            QStringLiteral("Attention | You can't have blank folder names! - Operation cancelled!");
        // An empty answer stands for both an empty entry and a cancelled prompt, and both give the
        // blank-name refusal.
        QTest::newRow("empty or cancelled") << "" << blank;
        // Three spaces count as blank too and give the same message as an empty answer.
        QTest::newRow("blanks only") << "   " << blank;
        QTest::newRow("quotation mark") << "a\"b"
                                        << "Attention! | No quotation marks allowed!";
    }
    void makeFolderRefusesBlankAndQuotedNames()
    {
        QFETCH(QString, answer);
        QFETCH(QString, message);
        CopyControls& c = open();
        // The listing leaves out "." and "..", so the comparison after the click shows that no
        // file or folder appeared.
        const QStringList before = QDir(f->dataPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        f->dialogs.answerInput(answer);
        QTest::mouseClick(c.makeFolderButton, Qt::LeftButton);
        // Each log entry joins a dialog's title and text with " | ": the name prompt comes first,
        // then the row's refusal.
        QCOMPARE(f->dialogs.log(),
                 QStringList({QStringLiteral("Folder name needed | Please enter the folder name to create:"),
                              message}));
        QCOMPARE(QDir(f->dataPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QCOMPARE(c.chosenPathBox->text(), f->dataPath());
    }

    void makeFolderCreatesAndOpensTheFolderButKeepsTheDataFolder()
    {
        CopyControls& c = open();
        f->dialogs.answerInput(QStringLiteral("New Backup"));
        QTest::mouseClick(c.makeFolderButton, Qt::LeftButton);
        const QString made = f->dataPath() + QStringLiteral("New Backup") + QDir::separator();
        QVERIFY(QFileInfo(made).isDir());
        QCOMPARE(c.chosenPathBox->text(), made);
        // path() has no trailing separator, so one is appended before it is compared with the
        // chosen box.
        QCOMPARE(c.folderList->path() + QDir::separator(), made);
        QCOMPARE(c.fromPathBox->text(), f->dataPath());
        QVERIFY(c.toPathBox->text().isEmpty());
        // Making a folder moves only the list and the chosen box; From, To and the fixture's data
        // folder all stay where they were.
        QCOMPARE(f->dataFolder.path(), f->dataPath());
        // The one logged entry is the name prompt, so a successful creation shows no message.
        QCOMPARE(f->dialogs.log().size(), 1);

        // The same name again: the error message, and nothing moves.
        QVERIFY(enterFolder(c.folderList, QStringLiteral("data")));
        // Clearing the log lets the second attempt be counted from zero: the prompt, then the
        // error.
        f->dialogs.clear();
        f->dialogs.answerInput(QStringLiteral("New Backup"));
        QTest::mouseClick(c.makeFolderButton, Qt::LeftButton);
        QCOMPARE(f->dialogs.log().size(), 2);
        QCOMPARE(f->dialogs.log().last(),
                 QStringLiteral("Attention! | Error : 75 - Path/File access error: ") + f->dataPath() +
                     QStringLiteral("New Backup exists already"));
        // After the failed creation the chosen box stays at the data folder, since the list was
        // not moved into the existing folder.
        QCOMPARE(c.chosenPathBox->text(), f->dataPath());
    }

    void reopeningKeepsEveryValue()
    {
        const QString backup = f->makeFolder(QStringLiteral("backup"));
        CopyControls& c = open();
        setTo(c, backup);
        tick(c.copyFlaggedBox, false);
        tick(c.clearDestinationBox, false);
        // Cancel hides the copy window and shows the main window again.
        QTest::mouseClick(c.cancelButton, Qt::LeftButton);
        QVERIFY(f->ui().mainWindow->isVisible());
        QVERIFY(!c.copyWindow->isVisible());

        CopyControls& again = open();
        // Reopening gives back the same window object, which is why the ticks and paths set before
        // Cancel are still there.
        QCOMPARE(again.copyWindow, c.copyWindow);
        QCOMPARE(again.toPathBox->text(), backup);
        QCOMPARE(again.fromPathBox->text(), f->dataPath());
        QCOMPARE(again.chosenPathBox->text(), backup);
        QVERIFY(!again.clearDestinationBox->isChecked() && !again.copyFlaggedBox->isChecked() &&
                again.copyUnflaggedBox->isChecked());
        again.copyWindow->close(); // by the frame: back to the main window as well
        QVERIFY(f->ui().mainWindow->isVisible());
        QVERIFY(f->dialogs.shown().isEmpty());
    }

    // Load reports in the window's own form, a folder of the list with the common one.
    void foldersThatVanishedAreReported()
    {
        // "gone" exists before the data folder is moved away, so that once it is moved back the
        // list can show "gone" and then lose it on disk.
        QDir(f->dataPath()).mkdir(QStringLiteral("gone"));
        // cleanPath drops the trailing separator so the rename acts on the folder itself, for
        // example ".../data/" becomes ".../data".
        const QString data = QDir::cleanPath(f->dataPath());
        QVERIFY(QDir().rename(data, data + QStringLiteral("-moved")));
        CopyControls& c = open();
        QCOMPARE(f->dialogs.log(),
                 QStringList(QStringLiteral("Error! | 76 : Path not found: ") + f->dataPath()));
        QVERIFY(c.clearDestinationBox->isChecked() && c.copyFlaggedBox->isChecked() &&
                c.copyUnflaggedBox->isChecked());
        // With the data folder missing at opening, only the path error is shown, the boxes stay
        // ticked and From is left empty.
        QVERIFY(c.fromPathBox->text().isEmpty());

        QVERIFY(QDir().rename(data + QStringLiteral("-moved"), data));
        c.folderList->setPath(f->dataPath());
        // Removing "gone" after the list was filled leaves a stale entry, so the double-click
        // below opens a folder that no longer exists.
        QVERIFY(QDir(f->dataPath() + QStringLiteral("gone")).removeRecursively());
        f->dialogs.clear();
        QVERIFY(doubleClickFolder(c.folderList, QStringLiteral("gone")));
        QCOMPARE(f->dialogs.log(), QStringList(QStringLiteral("Attention! | Error : 76 - Path not found: ") +
                                               f->dataPath() + QStringLiteral("gone")));
        // The chosen box keeps the data folder because opening "gone" failed.
        QCOMPARE(c.chosenPathBox->text(), f->dataPath());
    }

    void drivesMoveTheListsAndDrivesNotReadyAreReported()
    {
        const QString b = f->makeFolder(QStringLiteral("driveB"));
        CopyControls& c = open();
        // The third drive points at a folder under the root that does not exist, so choosing it
        // makes the drive not ready.
        c.driveList->setDrives({{f->dataPath(), QString()},
                                {b, QStringLiteral("Stick")},
                                {f->rootPath() + QStringLiteral("/gone/"), QStringLiteral("Gone")}});
        c.driveList->setCurrentIndex(1);
        QCOMPARE(c.chosenPathBox->text(), b);
        c.driveList->setCurrentIndex(2);
        // Exactly one message is shown, titled "Error!", and only its opening text is fixed here.
        QCOMPARE(f->dialogs.shown().size(), 1);
        QCOMPARE(f->dialogs.shown()[0].title, QStringLiteral("Error!"));
        QVERIFY2(f->dialogs.shown()[0].text.startsWith(QStringLiteral("71 : Disk not ready")),
                 qPrintable(f->dialogs.shown()[0].text));
        // After the failed drive change the chosen box shows whatever text the drive list now
        // holds, while the folder list stays in the driveB folder from the previous drive.
        QCOMPARE(c.chosenPathBox->text(), c.driveList->driveText());
        QCOMPARE(c.folderList->path() + QDir::separator(), b);
    }

    void everyControlIsNamedForAScreenReader()
    {
        CopyControls& c = open();
        // Each tuple holds a control, its expected accessible name and its expected accessible
        // description; an empty description means none is set.
        const QList<std::tuple<QWidget*, QString, QString>> expected{
            {c.clearDestinationBox, "Delete files in destination folder before copy",
             "Place a check here to delete all files in the destination folder before beginning the copy "
             "process."},
            {c.copyFlaggedBox, "Copy flagged items", "Click here to copy private (flagged) items"},
            {c.copyUnflaggedBox, "Copy unflagged items",
             "Click here to copy all non-private (not flagged) items"},
            {c.chosenPathBox, "Choose a path below:",
             "This displays what drive and directory you have chosen.  After choosing a location, click one "
             "of the SET "
             "PATH buttons above."},
            {c.toPathBox, "To:", ""},
            {c.fromPathBox, "From", ""},
            {c.driveList, "Drive", "Choose a drive letter."},
            {c.folderList, "Folder", "Choose a folder."},
            {c.startCopyButton, "Start Copy", ""},
            {c.setFromPathButton, "<-Set Path (From)", "Puts the chosen path into the From box."},
            {c.setToPathButton, "<-Set Path (To)", "Puts the chosen path into the To box."},
            {c.makeFolderButton, "Make Folder", ""},
            {c.cancelButton, "Cancel/Go back to main program", ""},
        };
        for (const auto& [w, name, description] : expected) {
            QCOMPARE(w->accessibleName(), name);
            QCOMPARE(w->accessibleDescription(), description);
        }
        // Row 3 is the chosen path box and tuple field 2 is its description, so its tooltip must
        // be the same text as its accessible description.
        QCOMPARE(c.chosenPathBox->toolTip(), std::get<2>(expected[3]));
    }
};

// QTEST_MAIN supplies main(), and the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(TestCopyWindow)
#include "test_copywindow.moc"
