// The data location window driven through the main window's "Data Location" button.
#include "location/DataLocationWindow.h"
#include "widgets/DriveList.h"
#include "widgets/TextBoxes.h"
#include "support/Fixture.h"
#include "support/FolderLists.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace quenlark;
using namespace quenlark::test;

namespace {

// This is the log entry for an accepted location, in the log's "title | text" form. Each accept
// logs a beep first and then this entry.
const QString kSaved =
    QStringLiteral("Attention! | Location saved! - Click OK.  Next, exit the program and re-enter it.");

// Climbs from the folder to its root and returns that root with native separators; for example
// "/tmp/x/data" gives "/". The loop also stops when cdUp() fails, so it cannot spin on a parent
// that cannot be entered.
QString rootOf(const QString& folder)
{
    QDir d(folder);
    while (!d.isRoot() && d.cdUp()) {
    }
    return QDir::toNativeSeparators(d.absolutePath());
}

} // namespace

// The fixture is kept in a member rather than on the stack. init() builds and starts a new one
// before every test and cleanup() destroys it afterwards, so no window or location file survives
// into the next test.
class TestLocation : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> f;

    // Clicks the Data Location button and returns the controls of the child window "Form4". If
    // that window is missing, qFatal ends the whole run, because callers hold the result as a
    // reference and could not check for null. Later clicks reach the same window, so a reference
    // taken earlier stays valid.
    LocationControls& open()
    {
        QTest::mouseClick(f->ui().dataLocationButton, Qt::LeftButton);
        auto* w = f->window().findChild<DataLocationWindow*>(QStringLiteral("Form4"));
        if (!w)
            qFatal("the data location window did not open");
        return w->controls();
    }
    QByteArray locationBytes() const
    {
        QFile file(f->configPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

private Q_SLOTS:
    // Qt Test calls this before each test function. The dialog log is cleared after start() so
    // that only the dialogs the test itself triggers are recorded.
    void init()
    {
        f = std::make_unique<MainWindowFixture>();
        f->start();
        f->dialogs.clear();
    }
    void cleanup() { f.reset(); }

    void opensOnTheDataFolderAndHidesTheMainWindow()
    {
        // Opening hides the main window. The path box shows the data path as stored, while the
        // folder list reports it cleaned and in native form.
        LocationControls& c = open();
        QVERIFY(c.locationWindow->isVisible());
        QVERIFY(!f->ui().mainWindow->isVisible());
        QCOMPARE(c.locationWindow->windowTitle(),
                 QStringLiteral("Choose a location to save/read data from:"));
        QCOMPARE(c.chosenPathBox->text(), f->dataPath());
        QVERIFY(c.chosenPathBox->isReadOnly());
        QCOMPARE(c.folderList->path(), QDir::toNativeSeparators(QDir::cleanPath(f->dataPath())));
        QVERIFY(f->dialogs.shown().isEmpty());
    }

    // Every row enters one folder either by double-click or by Enter. The "<root>" value is
    // resolved at run time with rootOf, because the real root depends on where the fixture's data
    // path lies.
    void chosenPathFollowsTheFolderList_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("expected"); // relative to the data folder; "<root>" for the root
        QTest::newRow("subfolder by double-click") << false << "sub"
                                                   << "sub/";
        QTest::newRow("subfolder by Enter") << true << "sub"
                                            << "sub/";
        QTest::newRow("root by double-click") << false << "<root>"
                                              << "<root>";
        QTest::newRow("root by Enter") << true << "<root>"
                                       << "<root>";
    }
    void chosenPathFollowsTheFolderList()
    {
        QFETCH(bool, byKeyboard);
        QFETCH(QString, entry);
        QFETCH(QString, expected);
        QDir(f->dataPath()).mkdir(QStringLiteral("sub"));
        LocationControls& c = open();
        const QString root = rootOf(f->dataPath());
        // The root is listed under its full native path, so "<root>" is swapped for the result of
        // rootOf before the list is driven.
        const QString item = entry == u"<root>" ? root : entry;
        QVERIFY(byKeyboard ? enterFolder(c.folderList, item) : doubleClickFolder(c.folderList, item));
        // A subfolder is shown with a trailing separator, for example the data path plus "sub/" in
        // native form. The root is compared exactly as rootOf gives it.
        const QString want =
            expected == u"<root>" ? root : QDir::toNativeSeparators(f->dataPath() + expected);
        QCOMPARE(c.chosenPathBox->text(), want);
        // No shown path may end in two separators, the root included, even though the root's own
        // text already ends in one.
        QVERIFY(!c.chosenPathBox->text().endsWith(QDir::separator() + QString(QDir::separator())));
        QVERIFY(f->dialogs.shown().isEmpty());
    }

    void acceptStoresOneQuotedLineAndSwitchesTheDataFolder_data()
    {
        QTest::addColumn<QString>("folder");
        // The comma, the blanks and the non-ASCII letter check that quoting and encoding keep the
        // folder name whole in the stored line.
        QTest::newRow("plain") << "notes";
        QTest::newRow("comma") << "a,b";
        QTest::newRow("blanks and umlaut") << QStringLiteral("my n\u00f6tes");
    }
    void acceptStoresOneQuotedLineAndSwitchesTheDataFolder()
    {
        QFETCH(QString, folder);
        const QString first = f->makeFolder(QStringLiteral("first"));
        const QString chosen = f->makeFolder(folder);
        LocationControls& c = open();
        // Accept twice: the file is replaced and always holds exactly one line.
        for (const QString& path : {first, chosen}) {
            // The first accept hides the window, so the second pass reopens it through the button
            // before choosing again.
            if (!c.locationWindow->isVisible())
                QTest::mouseClick(f->ui().dataLocationButton, Qt::LeftButton);
            c.folderList->setPath(path);
            QCOMPARE(c.chosenPathBox->text(), path);
            QTest::mouseClick(c.acceptLocationButton, Qt::LeftButton);
        }
        QCOMPARE(f->dialogs.log(),
                 QStringList({QStringLiteral("<beep>"), kSaved, QStringLiteral("<beep>"), kSaved}));
        QCOMPARE(f->locationFile.readFolderPath(), chosen);
        // The stored line is quoted and ends in CRLF. It must start with a quote, end with a quote
        // plus \r\n, and hold exactly one line feed, so the second accept replaced the file rather
        // than appending to it.
        const QByteArray bytes = locationBytes();
        QVERIFY(bytes.startsWith('"'));
        QVERIFY(bytes.endsWith("\"\r\n"));
        QCOMPARE(bytes.count('\n'), 1);
        // Accepting also switches the live data folder at once. File paths are then built under
        // the chosen folder, for example chosen + "x.ACC".
        QCOMPARE(f->ui().dataFolderBox->text(), chosen);
        QCOMPARE(f->dataFolder.path(), chosen);
        QCOMPARE(f->dataFolder.filePath(QStringLiteral("x.ACC")), chosen + QStringLiteral("x.ACC"));
        QVERIFY(f->ui().mainWindow->isVisible());
        QVERIFY(!c.locationWindow->isVisible());
    }

    void quotationMarkIsRefused()
    {
#ifdef Q_OS_WIN
        // On Windows no folder name can hold a quotation mark, so the case cannot be set up there.
        // Elsewhere, accepting such a path logs one refusal, writes no file, and leaves the window
        // open on the old data folder.
        QSKIP("folder names cannot hold a quotation mark here");
#endif
        const QString quoted = f->makeFolder(QStringLiteral("say \"hi\""));
        LocationControls& c = open();
        c.folderList->setPath(quoted);
        QTest::mouseClick(c.acceptLocationButton, Qt::LeftButton);
        QCOMPARE(f->dialogs.log(),
                 QStringList(QStringLiteral("Attention | Directories with quotation marks not allowed!")));
        QCOMPARE(locationBytes(), QByteArray("<none>"));
        QCOMPARE(f->dataFolder.path(), f->dataPath());
        QCOMPARE(f->ui().dataFolderBox->text(), f->dataPath()); // as shown since the start
        QVERIFY(c.locationWindow->isVisible());
    }

    void cancelStoresNothingAndReopeningKeepsTheChoice()
    {
        const QString other = f->makeFolder(QStringLiteral("other"));
        LocationControls& c = open();
        c.folderList->setPath(other);
        // Cancel writes nothing and puts the main window back.
        QTest::mouseClick(c.cancelButton, Qt::LeftButton);
        QVERIFY(f->ui().mainWindow->isVisible());
        QVERIFY(!c.locationWindow->isVisible());
        QCOMPARE(locationBytes(), QByteArray("<none>"));
        QCOMPARE(f->dataFolder.path(), f->dataPath());
        QCOMPARE(f->ui().dataFolderBox->text(), f->dataPath()); // as shown since the start

        // The choice made before Cancel survives: reopening returns the same window object, the
        // other folder is still in the path box, and there is still only one window.
        LocationControls& again = open();
        QCOMPARE(again.locationWindow, c.locationWindow);
        QCOMPARE(again.chosenPathBox->text(), other);
        QCOMPARE(f->window().findChildren<DataLocationWindow*>().size(), 1);
        QVERIFY(f->dialogs.shown().isEmpty());
    }

    void closingByTheFrameGoesBackToTheMainWindow()
    {
        LocationControls& c = open();
        // Closing by the frame acts like Cancel: the main window shows again and no location file
        // is written.
        c.locationWindow->close();
        QVERIFY(f->ui().mainWindow->isVisible());
        QVERIFY(!c.locationWindow->isVisible());
        QCOMPARE(locationBytes(), QByteArray("<none>"));
    }

    void aDataFolderThatVanishedIsReportedAtLoad()
    {
        // The data folder is removed before the window opens. Opening then logs error 76 with that
        // path and leaves the path box empty, and accepting the empty path is refused with error
        // 52, still writing nothing.
        QVERIFY(QDir(f->dataPath()).removeRecursively());
        LocationControls& c = open();
        QCOMPARE(f->dialogs.log(),
                 QStringList(QStringLiteral("Error! | Error 76 : Path not found: ") + f->dataPath()));
        QVERIFY(c.chosenPathBox->text().isEmpty());
        QTest::mouseClick(c.acceptLocationButton, Qt::LeftButton);
        QCOMPARE(f->dialogs.log().last(),
                 QStringLiteral("Attention! | Error : 52 - Bad file name: the folder path is empty"));
        QCOMPARE(locationBytes(), QByteArray("<none>"));
    }

    void drivesMoveTheListsAndDrivesNotReadyAreReported()
    {
        const QString a = f->makeFolder(QStringLiteral("driveA"));
        const QString b = f->makeFolder(QStringLiteral("driveB"));
        QDir(b).mkdir(QStringLiteral("deeper"));
        LocationControls& c = open();
        // The drive list gets two real folders, the second with a label, and a third path that
        // does not exist.
        c.driveList->setDrives(
            {{a, QString()}, {b, QStringLiteral("Backup")}, {f->rootPath() + QStringLiteral("/gone/"), {}}});

        c.driveList->setCurrentIndex(1);
        QCOMPARE(c.chosenPathBox->text(), b);
        QVERIFY(enterFolder(c.folderList, QStringLiteral("deeper")));
        QCOMPARE(c.chosenPathBox->text(), b + QStringLiteral("deeper") + QDir::separator());
        c.driveList->setCurrentIndex(0);
        QCOMPARE(c.chosenPathBox->text(), a);
        // A drive returns to the folder last visited on it.
        c.driveList->setCurrentIndex(1);
        QCOMPARE(c.chosenPathBox->text(), b + QStringLiteral("deeper") + QDir::separator());
        QVERIFY(f->dialogs.shown().isEmpty());

        // Picking the missing drive shows exactly one "Error!" dialog that begins with error 71.
        // The path box stays on the last good folder, yet the drive list keeps index 2.
        c.driveList->setCurrentIndex(2);
        QCOMPARE(f->dialogs.shown().size(), 1);
        QCOMPARE(f->dialogs.shown()[0].title, QStringLiteral("Error!"));
        QVERIFY2(f->dialogs.shown()[0].text.startsWith(QStringLiteral("Error 71 : Disk not ready")),
                 qPrintable(f->dialogs.shown()[0].text));
        QCOMPARE(c.chosenPathBox->text(), b + QStringLiteral("deeper") + QDir::separator());
        QCOMPARE(c.driveList->currentIndex(), 2);
    }

    void aFolderThatVanishedIsReported()
    {
        const QString gone = f->dataPath() + QStringLiteral("gone");
        QDir().mkpath(gone);
        LocationControls& c = open();
        // The folder is present when the window lists it but is removed before the double-click.
        // Entering it therefore logs error 76 with the native path, and the path box stays on the
        // data folder.
        QVERIFY(QDir(gone).removeRecursively());
        QVERIFY(doubleClickFolder(c.folderList, QStringLiteral("gone")));
        QCOMPARE(f->dialogs.log(), QStringList(QStringLiteral("Error! | Error 76 : Path not found: ") +
                                               QDir::toNativeSeparators(gone)));
        QCOMPARE(c.chosenPathBox->text(), f->dataPath());
    }

    void acceptOfAFolderThatVanishedChangesNothing()
    {
        const QString gone = f->makeFolder(QStringLiteral("gone"));
        LocationControls& c = open();
        c.folderList->setPath(gone);
        // The folder is removed after it is chosen but before Accept. The accept logs error 76
        // with the path as it was set, not converted to native form as in the load error, and it
        // leaves both windows and the stored location as they were.
        QVERIFY(QDir(gone).removeRecursively());
        QTest::mouseClick(c.acceptLocationButton, Qt::LeftButton);
        QCOMPARE(f->dialogs.log(),
                 QStringList(QStringLiteral("Attention! | Error : 76 - Path not found: ") + gone));
        QCOMPARE(locationBytes(), QByteArray("<none>"));
        QCOMPARE(f->dataFolder.path(), f->dataPath());
        QCOMPARE(f->ui().dataFolderBox->text(), f->dataPath()); // as shown since the start
        QVERIFY(c.locationWindow->isVisible());
        QVERIFY(!f->ui().mainWindow->isVisible());
    }

    void acceptOnAFullDiskKeepsTheLocationFile()
    {
        QUENLARK_REQUIRE_FULL_DISK();
        FullDisk disk;
        QVERIFY(disk.isValid());
        // The fixture is rebuilt on the FullDisk path so that its config file and folders live on
        // that disk. The first accept writes the stored line; once disk.fill(0) has run, the
        // second accept must fail with error 61.
        f = std::make_unique<MainWindowFixture>(disk.path());
        f->start();
        f->dialogs.clear();
        const QString first = f->makeFolder(QStringLiteral("first"));
        const QString second = f->makeFolder(QStringLiteral("second"));
        LocationControls& c = open();
        c.folderList->setPath(first);
        QTest::mouseClick(c.acceptLocationButton, Qt::LeftButton);
        const QByteArray stored = locationBytes();
        QCOMPARE(stored, '"' + first.toUtf8() + "\"\r\n");
        QVERIFY(disk.fill(0));
        f->dialogs.clear();

        QTest::mouseClick(f->ui().dataLocationButton, Qt::LeftButton);
        c.folderList->setPath(second);
        QTest::mouseClick(c.acceptLocationButton, Qt::LeftButton);

        QCOMPARE(f->dialogs.log(), QStringList(QStringLiteral("Attention! | Error : 61 - Disk full: ") +
                                               QDir::toNativeSeparators(f->configPath()) +
                                               QStringLiteral(" was not written and is unchanged")));
        // The failed write keeps the old bytes exactly, and the config folder holds no file other
        // than the location file, so no scratch copy is left behind.
        QCOMPARE(locationBytes(), stored);
        QCOMPARE(FullDisk::namesIn(QFileInfo(f->configPath()).absolutePath()),
                 QStringList{QStringLiteral("quenlark_data_location.dat")});
        QVERIFY(c.locationWindow->isVisible());
        // The fixture is reset here so that its windows and files are released before disk is
        // destroyed at the end of this scope.
        f.reset();
    }

    void everyControlIsNamedForAScreenReader_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        // Each row names a control by its object name together with its expected accessible name
        // and description. The two buttons expect an empty description, and the test also requires
        // each tooltip to equal the description.
        QTest::newRow("Text1")
            << "Text1"
            << "Chosen Path:"
            << "This is the path you have chosen to instruct the program where it should look for its "
               "data.";
        QTest::newRow("Drive1") << "Drive1"
                                << "Drive"
                                << "Choose a drive letter.";
        QTest::newRow("Dir1") << "Dir1"
                              << "Folder"
                              << "Choose a folder.";
        QTest::newRow("BCHCButton1") << "BCHCButton1"
                                     << "Cancel"
                                     << "";
        QTest::newRow("BCHCButton2") << "BCHCButton2"
                                     << "Accept Location"
                                     << "";
    }
    void everyControlIsNamedForAScreenReader()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(QString, description);
        LocationControls& c = open();
        auto* w = c.locationWindow->findChild<QWidget*>(control);
        QVERIFY(w);
        QCOMPARE(w->accessibleName(), name);
        QCOMPARE(w->accessibleDescription(), description);
        QCOMPARE(w->toolTip(), description);
    }

    void tabOrderRunsFromTheListsToTheButtons()
    {
        LocationControls& c = open();
        QList<QWidget*> order;
        QWidget* w = c.driveList;
        // Walks the focus chain from the drive list, skips widgets without Tab focus, and records
        // the first five Tab stops. They must run from the drive list to the folder list, the path
        // box, Cancel and then Accept.
        for (int i = 0; i < 5; ++i, w = w->nextInFocusChain()) {
            while (!(w->focusPolicy() & Qt::TabFocus))
                w = w->nextInFocusChain();
            order << w;
        }
        QCOMPARE(order, (QList<QWidget*>{c.driveList, c.folderList, c.chosenPathBox, c.cancelButton,
                                         c.acceptLocationButton}));
    }
};

QTEST_MAIN(TestLocation)
#include "test_location.moc"
