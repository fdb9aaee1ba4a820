// The real main window while another writer (this test itself, outside the window's
// code, or another process) adds, changes, renames and removes record files.
#include "EditingHelpers.h"

#include "editing/ChangedElsewhere.h"
#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "protect/FolderProtection.h"
#include "store/FolderFollower.h"
#include "store/RecordFile.h"
#include "text/TopicLine.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace quenlark;
using namespace quenlark::test;

namespace {

// Record names of the program's own form; kD is absent at the start and is used for additions and
// renames.
const QString kA = QStringLiteral("01010101001.ACC");
const QString kB = QStringLiteral("01010101002.ACC");
const QString kC = QStringLiteral("01010101003.ACC");
const QString kD = QStringLiteral("01010101004.ACC");
const QString kNew = QStringLiteral("09132301855.ACC"); // the fixed clock's number

// Each test starts from these three records in the data folder.
const QList<StoredFile> kRecords = {{kA, QStringLiteral("Apple"), QStringLiteral("red fruit")},
                                    {kB, QStringLiteral("Banana"), QStringLiteral("yellow")},
                                    {kC, QStringLiteral("Cherry"), QStringLiteral("small")}};

// The question asked when saving over an opened record, in ScriptedDialogs::log's "title | text"
// form.
const QString kModify = QStringLiteral(
    "Modify existing record?! | Answer Yes to modify the existing record or No to create a new record.");

// The question asked when the opened record changed on disk since it was read, built in the same
// form as the log's lines.
QString changedQuestion()
{
    return changedElsewhereTitle() + QStringLiteral(" | ") + changedElsewhereText();
}

// Takes a copy, so that a fixture's list can be compared in sorted order.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// The second writer: the test itself with plain file calls, or another process (CMake's
// file commands). Files are prepared beside the data folder and copied in whole.
class Writer
{
public:
    // When otherProcess is set every change goes through CMake in a separate process, so the
    // watcher sees writes from outside this process.
    Writer(MainWindowFixture& f, bool otherProcess) : m_f(f), m_otherProcess(otherProcess) {}

    void write(const QString& name, const QString& subject, const QString& body)
    {
        // storedRecordBytes gives the file's bytes for the subject and body; the other process
        // only copies them, so both writers put the same bytes in the folder.
        const QByteArray bytes = storedRecordBytes({subject, body});
        if (!m_otherProcess) {
            m_f.writeFile(name, bytes);
            return;
        }
        const QString staged = m_f.makeFolder(QStringLiteral("staged")) + name;
        QFile file(staged);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        // "cmake -E copy" into the data folder keeps the file name.
        run({QStringLiteral("copy"), staged, m_f.dataPath()});
    }
    void remove(const QString& name)
    {
        if (m_otherProcess)
            run({QStringLiteral("remove"), m_f.dataPath() + name});
        else
            QVERIFY(QFile::remove(m_f.dataPath() + name));
    }
    void rename(const QString& from, const QString& to)
    {
        if (m_otherProcess)
            run({QStringLiteral("rename"), m_f.dataPath() + from, m_f.dataPath() + to});
        else
            QVERIFY(QFile::rename(m_f.dataPath() + from, m_f.dataPath() + to));
    }

private:
    // Runs CMake's command mode with the given verb and paths, waits up to a minute and needs exit
    // code 0. A failed check returns from this helper only.
    static void run(QStringList args)
    {
        args.prepend(QStringLiteral("-E"));
        QProcess process;
        process.start(QStringLiteral(QUENLARK_CMAKE_COMMAND), args);
        QVERIFY2(process.waitForFinished(60000), "the other writer did not finish");
        QCOMPARE(process.exitCode(), 0);
    }

    MainWindowFixture& m_f;
    bool m_otherProcess;
};

// Without a follower there is nothing to test, so the whole run stops.
FolderFollower& followerOf(MainWindowFixture& f)
{
    FolderFollower* follower = f.ctx().follower;
    if (!follower)
        qFatal("the main window has no folder follower");
    return *follower;
}

QString selectedName(MainWindowFixture& f)
{
    const QString line = f.ui().topicList->selectedTopic();
    // Takes the text after the last "- Record : " marker, 11 characters long: a line ending "-
    // Record : 01010101002.ACC" gives 01010101002.ACC, and no selection gives an empty text.
    return line.isEmpty() ? QString() : line.mid(line.lastIndexOf(QStringLiteral("- Record : ")) + 11);
}

QString subjectInTable(MainWindowFixture& f, const QString& name)
{
    // Scans the table's rows; an empty text means no such name, or a record whose subject is
    // empty.
    for (int row = 0; row < f.table.count(); ++row) {
        if (f.table.fileName(row) == name)
            return f.table.subject(row);
    }
    return QString();
}

void activate(QWidget* window)
{
    window->activateWindow();
    // Waits until the window really is active, since the follower's reading on activation depends
    // on it.
    QVERIFY(QTest::qWaitForWindowActive(window));
}

} // namespace

class FollowFolderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void outsideChangeReachesTableAndList_data();
    void outsideChangeReachesTableAndList();
    void searchResultStaysUntilNextSearch_data();
    void searchResultStaysUntilNextSearch();
    void burstOfAdditionsCostsOneReading();
    void changeLandsWhileTypingInBody();
    void ownSaveAndDeleteAreNotReadTwice_data();
    void ownSaveAndDeleteAreNotReadTwice();
    void saveOverRecordChangedElsewhere_data();
    void saveOverRecordChangedElsewhere();
    void syncLeftoversNeverBreakStartOrSearch();
    void activationRereadsWhereChangesAreNotReported();
    void folderGoneMeanwhileKeepsTheTable();
    void changesAreNamedFromTheStartOn();
    void recordsLockedElsewhereAreToldOnce();
    void damagedArrivalHidesNoRecord_data();
    void damagedArrivalHidesNoRecord();
};

// Each change is made by the test and by another process; the last three rows use the portable
// watcher, which has only added, removed and renamed names to see. 'names' is what the table and
// the sorted list hold afterwards.
void FollowFolderTest::outsideChangeReachesTableAndList_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("otherProcess");
    QTest::addColumn<bool>("portable");
    QTest::addColumn<QStringList>("names"); // in the table and the list afterwards
    QTest::addColumn<QString>("selected");  // the list's selection afterwards
    const QStringList abc = {kA, kB, kC};
    for (bool otherProcess : {false, true}) {
        const char* who = otherProcess ? "another process" : "the test";
        QTest::addRow("%s adds", who) << "add" << otherProcess << false << QStringList{kA, kB, kC, kD} << kB;
        QTest::addRow("%s changes another record", who) << "change" << otherProcess << false << abc << kB;
        QTest::addRow("%s changes the shown record", who)
            << "changeShown" << otherProcess << false << abc << kB;
        QTest::addRow("%s removes another record", who)
            << "remove" << otherProcess << false << QStringList{kA, kB} << kB;
        // Removing the shown record clears the list's selection; every other row keeps kB
        // selected.
        QTest::addRow("%s removes the shown record", who)
            << "removeShown" << otherProcess << false << QStringList{kA, kC} << QString();
        QTest::addRow("%s renames", who)
            << "rename" << otherProcess << false << QStringList{kA, kB, kD} << kB;
    }
    // The fall-back watcher sees names come and go.
    QTest::newRow("portable watcher: added") << "add" << false << true << QStringList{kA, kB, kC, kD} << kB;
    QTest::newRow("portable watcher: removed") << "remove" << true << true << QStringList{kA, kB} << kB;
    QTest::newRow("portable watcher: renamed") << "rename" << true << true << QStringList{kA, kB, kD} << kB;
}

void FollowFolderTest::outsideChangeReachesTableAndList()
{
    QFETCH(QString, change);
    QFETCH(bool, otherProcess);
    QFETCH(bool, portable);
    QFETCH(QStringList, names);
    QFETCH(QString, selected);
    MainWindowFixture f;
    startWith(f, kRecords);
    FolderFollower& follower = followerOf(f);
    follower.setPortableBackend(portable);
    // kB is opened before the change, so the boxes and the selection show it while the folder
    // changes.
    QVERIFY(clickTopic(f, kB));
    const QString subject = f.ui().subjectBox->text();
    const QString body = f.ui().bodyBox->text();
    // Readings are counted from here, so the test can ask for exactly one reading per change.
    const int readings = follower.followCount();

    Writer writer(f, otherProcess);
    if (change == u"add")
        writer.write(kD, QStringLiteral("Date"), QStringLiteral("sweet"));
    else if (change == u"change")
        writer.write(kC, QStringLiteral("Cherry pie"), QStringLiteral("baked"));
    else if (change == u"changeShown")
        writer.write(kB, QStringLiteral("Banana bread"), QStringLiteral("baked elsewhere"));
    else if (change == u"remove")
        writer.remove(kC);
    else if (change == u"removeShown")
        writer.remove(kB);
    else
        writer.rename(kC, kD);

    // Exactly one more reading: the change is neither missed nor read twice.
    QTRY_COMPARE(follower.followCount(), readings + 1);
    QCOMPARE(tableNames(f), names);
    QCOMPARE(sorted(listedNames(f)), names);
    if (change == u"change")
        QCOMPARE(subjectInTable(f, kC), QStringLiteral("Cherry pie"));
    if (change == u"changeShown") {
        // The changed shown record gets its new subject in the list, and its old line is gone.
        QVERIFY(f.ui().topicList->topics().contains(TopicLine(QStringLiteral("Banana bread"), kB)));
        QVERIFY(!f.ui().topicList->topics().contains(TopicLine(QStringLiteral("Banana"), kB)));
    }
    QCOMPARE(selectedName(f), selected);
    // The boxes still show what the user opened.
    QCOMPARE(f.ui().subjectBox->text(), subject);
    QCOMPARE(f.ui().bodyBox->text(), body);
    QCOMPARE(f.ui().recordNumberBox->text(), kB);
    // Following the folder never shows a dialog.
    QCOMPARE(f.dialogs.log(), QStringList());
}

// Both ways of starting a search are checked.
void FollowFolderTest::searchResultStaysUntilNextSearch_data()
{
    QTest::addColumn<bool>("enterKey");
    QTest::newRow("Search!") << false;
    QTest::newRow("Enter in the search box") << true;
}

void FollowFolderTest::searchResultStaysUntilNextSearch()
{
    QFETCH(bool, enterKey);
    MainWindowFixture f;
    startWith(f, kRecords);
    FolderFollower& follower = followerOf(f);
    typeInto(f.ui().firstTermBox, QStringLiteral("apple"));
    if (enterKey)
        QTest::keyClick(f.ui().firstTermBox, Qt::Key_Return);
    else
        clickButton(f.ui().searchButton);
    const QStringList result = f.ui().topicList->topics();
    QCOMPARE(result, QStringList{TopicLine(QStringLiteral("Apple"), kA)});
    QVERIFY(clickTopic(f, kA));
    const int readings = follower.followCount();

    // kD's subject also matches "apple", and kC is removed; the table follows both, but the search
    // result stays as it was.
    f.writeRecord(kD, QStringLiteral("Apple pie"), QStringLiteral("baked"));
    QVERIFY(QFile::remove(f.dataPath() + kC));
    QTRY_COMPARE(tableNames(f), (QStringList{kA, kB, kD}));
    QCOMPARE(follower.followCount(), readings + 1);
    QCOMPARE(f.ui().topicList->topics(), result);
    QCOMPARE(selectedName(f), kA);

    // A new search reads the current table: Apple pie now matches, and kC no longer exists.
    clickButton(f.ui().searchButton);
    QCOMPARE(sorted(listedNames(f)), (QStringList{kA, kD}));
    clickButton(f.ui().showAllButton);
    QCOMPARE(sorted(listedNames(f)), (QStringList{kA, kB, kD}));

    // Showing every topic again, the list follows the folder once more.
    QVERIFY(QFile::remove(f.dataPath() + kB));
    QTRY_COMPARE(sorted(listedNames(f)), (QStringList{kA, kD}));
    QCOMPARE(tableNames(f), (QStringList{kA, kD}));
    QCOMPARE(f.dialogs.log(), QStringList());
}

void FollowFolderTest::burstOfAdditionsCostsOneReading()
{
    MainWindowFixture f;
    startWith(f, kRecords);
    FolderFollower& follower = followerOf(f);
    const int readings = follower.followCount();

    // A sync tool catching up: 2000 records arrive at once.
    QStringList names = {kA, kB, kC};
    for (int i = 0; i < 2000; ++i) {
        // Names are "02" and i in nine zero-padded digits, eleven digits in all: i = 7 gives
        // 02000000007.ACC, which sorts after the three starting records.
        const QString name = QStringLiteral("02%1.ACC").arg(i, 9, 10, QLatin1Char('0'));
        f.writeRecord(name, QStringLiteral("Synced %1").arg(i), QStringLiteral("from the other machine"));
        names << name;
    }

    // The reading may take long with 2003 records, so the wait is up to a minute.
    QTRY_COMPARE_WITH_TIMEOUT(f.table.count(), 2003, 60000);
    QCOMPARE(follower.followCount(), readings + 1);
    QCOMPARE(tableNames(f), sorted(names));
    QCOMPARE(f.ui().topicList->count(), 2003);
    QCOMPARE(f.dialogs.log(), QStringList());
}

void FollowFolderTest::changeLandsWhileTypingInBody()
{
    MainWindowFixture f;
    startWith(f, kRecords);
    // The user is typing at the end of kB's body when the folder changes under it.
    QVERIFY(clickTopic(f, kB));
    MultiLineBox* body = f.ui().bodyBox;
    body->setFocus();
    body->moveCursor(QTextCursor::End);
    QTest::keyClicks(body, QStringLiteral(" and sweet"));

    // kB is rewritten on disk while it is being edited, and kD is added.
    f.writeRecord(kB, QStringLiteral("Banana"), QStringLiteral("changed on the other machine"));
    f.writeRecord(kD, QStringLiteral("Date"), QStringLiteral("new"));
    // Once the table shows kD the change has been read; typing goes on.
    QTRY_COMPARE(tableNames(f), (QStringList{kA, kB, kC, kD}));
    QTest::keyClicks(body, QStringLiteral(", ripe"));

    // The body holds everything typed, not the disk's new text; the cursor is still at its end and
    // focus has not moved.
    QCOMPARE(body->text(), QStringLiteral("yellow and sweet, ripe"));
    QCOMPARE(body->selStart(), int(body->text().size()));
    QCOMPARE(f.ui().subjectBox->text(), QStringLiteral("Banana"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(body));
    QCOMPARE(selectedName(f), kB);
    QCOMPARE(f.dialogs.log(), QStringList());
}

void FollowFolderTest::ownSaveAndDeleteAreNotReadTwice_data()
{
    QTest::addColumn<bool>("portable");
    QTest::newRow("native watcher") << false;
    QTest::newRow("portable watcher") << true;
}

void FollowFolderTest::ownSaveAndDeleteAreNotReadTwice()
{
    QFETCH(bool, portable);
    MainWindowFixture f;
    startWith(f, kRecords);
    FolderFollower& follower = followerOf(f);
    follower.setPortableBackend(portable);
    const int readings = follower.followCount();

    // A new record, a change of the shown one with a new flag, and a delete.
    typeInto(f.ui().subjectBox, QStringLiteral("Date"));
    typeInto(f.ui().bodyBox, QStringLiteral("sweet"));
    clickButton(f.ui().saveRecordButton);
    QVERIFY(clickTopic(f, kA));
    retype(f.ui().bodyBox, QStringLiteral("green fruit"));
    f.ui().flagBox->setChecked(true);
    // Answers the question about modifying the existing kA record.
    f.dialogs.answerYes();
    clickButton(f.ui().saveRecordButton);
    QVERIFY(clickTopic(f, kC));
    clickButton(f.ui().deleteTopicButton);
    // Only that question is asked; the delete asks none.
    QCOMPARE(f.dialogs.log(), QStringList{kModify});
    // Setting the flag renamed kA to the .ACP name; the new record took kNew.
    const QStringList names = {QStringLiteral("01010101001.ACP"), kB, kNew};
    QCOMPARE(tableNames(f), names);

    // Whatever the watcher heard of those writes is handled: no reading follows.
    QCoreApplication::processEvents();
    // The watcher heard the program's own writes; they must be dropped without a reading.
    QTRY_VERIFY(!follower.watcher().hasPending());
    QCOMPARE(follower.followCount(), readings);

    // Another writer's change afterwards is read, once.
    f.writeRecord(kD, QStringLiteral("Elder"), QStringLiteral("berry"));
    QTRY_COMPARE(tableNames(f), sorted(names + QStringList{kD}));
    // One reading for the outside change, and none more for the program's own writes.
    QCOMPARE(follower.followCount(), readings + 1);
}

// 'replace' answers the changed-elsewhere question, which is asked only when the record changed; a
// removed record is saved again without it.
void FollowFolderTest::saveOverRecordChangedElsewhere_data()
{
    QTest::addColumn<QString>("elsewhere"); // "changed" or "removed"
    QTest::addColumn<bool>("flagChanged");
    QTest::addColumn<bool>("replace"); // the answer to the question
    QTest::newRow("changed, replaced") << "changed" << false << true;
    QTest::newRow("changed, both kept") << "changed" << false << false;
    QTest::newRow("changed, flag changed, replaced") << "changed" << true << true;
    QTest::newRow("changed, flag changed, both kept") << "changed" << true << false;
    QTest::newRow("removed, saved again") << "removed" << false << true;
    QTest::newRow("removed, flag changed, saved again") << "removed" << true << true;
}

void FollowFolderTest::saveOverRecordChangedElsewhere()
{
    QFETCH(QString, elsewhere);
    QFETCH(bool, flagChanged);
    QFETCH(bool, replace);
    MainWindowFixture f;
    startWith(f, kRecords);
    QVERIFY(clickTopic(f, kA));
    // The user edits kA's body, and in some rows its flag, before another writer touches the file.
    retype(f.ui().bodyBox, QStringLiteral("my \"edit\""));
    if (flagChanged)
        f.ui().flagBox->setChecked(true);

    const QByteArray other =
        storedRecordBytes({QStringLiteral("Apple"), QStringLiteral("edited on the other machine")});
    if (elsewhere == u"changed")
        f.writeFile(kA, other);
    else
        QVERIFY(QFile::remove(f.dataPath() + kA));
    // The first Yes answers kModify; the second answer, given only for a changed record, chooses
    // replacing (Yes) or keeping both (No).
    f.dialogs.answerYes();
    if (elsewhere == u"changed")
        replace ? f.dialogs.answerYes() : f.dialogs.answerNo();
    clickButton(f.ui().saveRecordButton);

    QStringList expectedLog = {kModify};
    if (elsewhere == u"changed")
        expectedLog << changedQuestion();
    QCOMPARE(f.dialogs.log(), expectedLog);
    const QByteArray mine = recordFileBytes(QStringLiteral("Apple"), QStringLiteral("my \"edit\""));
    const QChar flag = flagLetter(flagChanged);
    const QString oldKept = kA;
    // Replacing saves under kA's name and keeping both saves a new record under kNew; a set flag
    // then renames either, so "changed, flag changed, both kept" saves to renamedForFlag(kNew,
    // flagLetter(true)).
    const QString saved = replace ? renamedForFlag(kA, flag) : renamedForFlag(kNew, flag);
    QCOMPARE(f.ui().recordNumberBox->text(), saved);
    QCOMPARE(f.readFile(saved), mine);
    if (replace) {
        QCOMPARE(f.fileNames(), sorted({saved, kB, kC}));
    } else {
        QCOMPARE(f.readFile(oldKept), other); // the other machine's version, byte for byte
        QCOMPARE(f.fileNames(), sorted({kA, saved, kB, kC}));
    }
    // The table matches the folder's file names after either answer.
    QCOMPARE(tableNames(f), f.fileNames());

    // What was saved is now what is shown: saving again asks only the usual question.
    f.dialogs.clear();
    f.dialogs.answerYes();
    clickButton(f.ui().saveRecordButton);
    // No changed-elsewhere question: the saved version now counts as what was read.
    QCOMPARE(f.dialogs.log(), QStringList{kModify});
    QCOMPARE(f.readFile(saved), mine);
}

// Leftovers here: a sync-conflict copy of kA, an empty conflicted copy of kB, a torn file with
// another extension, a hidden temporary and a .part file.
void FollowFolderTest::syncLeftoversNeverBreakStartOrSearch()
{
    MainWindowFixture f;
    const QString conflict = QStringLiteral("01010101001.sync-conflict-20261212-101010-ABCDEFG.ACC");
    const QString emptyCopy = QStringLiteral("01010101002 (conflicted copy).ACC");
    const QString torn = QStringLiteral("01010101003.acme");
    f.writeRecord(kA, QStringLiteral("Apple"), QStringLiteral("red fruit"));
    f.writeRecord(kB, QStringLiteral("Banana"), QStringLiteral("yellow"));
    f.writeRecord(conflict, QStringLiteral("Apple"), QStringLiteral("the other machine's apple"));
    f.writeFile(emptyCopy, QByteArray());
    f.writeFile(torn, "\"Half an apple");
    f.writeFile(QStringLiteral(".syncthing.01010101003.ACC.tmp"), "\"Hidden\"\r\n");
    f.writeFile(QStringLiteral("01010101003.ACC.part"), "\"Partial");
    // All of them are written before start(), so the start-up reading meets them.
    f.writeLocation(f.dataPath());
    f.start();

    // Only the usual welcome is shown; no leftover causes an error at start.
    QCOMPARE(f.dialogs.log(),
             QStringList{QStringLiteral(
                 "Welcome! | Welcome to the Quenlark Information Manager!  Click OK to load your data.")});
    // The hidden temporary and the .part file are left out; the other leftovers are listed, the
    // torn one with its half subject and the empty copy with an empty one.
    QCOMPARE(tableNames(f), sorted({kA, kB, conflict, emptyCopy, torn}));
    QVERIFY(f.ui().topicList->topics().contains(TopicLine(QStringLiteral("Half an apple"), torn)));
    QVERIFY(f.ui().topicList->topics().contains(TopicLine(QString(), emptyCopy)));

    // Both searches list the leftovers that match and stop at none of them.
    f.dialogs.clear();
    typeInto(f.ui().firstTermBox, QStringLiteral("apple"));
    clickButton(f.ui().searchButton);
    // The conflict copy and the torn file match "apple" along with kA.
    const QStringList found = {kA, conflict, torn};
    QCOMPARE(sorted(listedNames(f)), sorted(found));
    // Enter in the term box searches the same way.
    QTest::keyClick(f.ui().firstTermBox, Qt::Key_Return);
    QCOMPARE(sorted(listedNames(f)), sorted(found));
    QCOMPARE(f.dialogs.log(), QStringList());

    // A conflict copy opens from the list under its whole name.
    clickButton(f.ui().showAllButton);
    QVERIFY(clickTopic(f, kB));
    QVERIFY(clickTopic(f, conflict));
    QCOMPARE(f.dialogs.messages(), QStringList());
    QCOMPARE(f.ui().recordNumberBox->text(), conflict);
    QCOMPARE(f.ui().bodyBox->text(), QStringLiteral("the other machine's apple"));

    // One arriving while the program runs changes nothing else either.
    f.dialogs.clear();
    const QString arriving = QStringLiteral("01010101002.sync-conflict-20261212-111111-ABCDEFG.ACC");
    // An empty conflict copy arriving later is listed too, with no dialog.
    f.writeFile(arriving, QByteArray());
    QTRY_COMPARE(tableNames(f), sorted({kA, kB, conflict, emptyCopy, torn, arriving}));
    QCOMPARE(f.dialogs.log(), QStringList());
}

void FollowFolderTest::activationRereadsWhereChangesAreNotReported()
{
    MainWindowFixture f;
    startWith(f, kRecords);
    FolderFollower& follower = followerOf(f);
    follower.setWatching(false); // as on a network file system
    QVERIFY(!follower.watcher().hasChangeNotification());
    // Another window takes activation first, so that activating the main window later is a new
    // activation.
    QWidget other;
    other.show();
    activate(&other);

    // Unwatched, the new record stays out of the table even after events are handled.
    f.writeRecord(kD, QStringLiteral("Date"), QStringLiteral("sweet"));
    QCoreApplication::processEvents();
    QCOMPARE(tableNames(f), (QStringList{kA, kB, kC}));

    // With no least interval, activation reads the folder at once.
    follower.setActivationIntervalMs(0);
    activate(&f.window());
    QTRY_COMPARE(tableNames(f), (QStringList{kA, kB, kC, kD}));
    const int readings = follower.followCount();

    // Within the shortest time between two readings, activation reads nothing.
    follower.setActivationIntervalMs(3600 * 1000);
    QVERIFY(QFile::remove(f.dataPath() + kD));
    activate(&other);
    activate(&f.window());
    QCoreApplication::processEvents();
    QCOMPARE(follower.followCount(), readings);
    // kD is still listed though removed: no reading happened.
    QCOMPARE(tableNames(f), (QStringList{kA, kB, kC, kD}));
    QCOMPARE(f.dialogs.log(), QStringList());
}

void FollowFolderTest::folderGoneMeanwhileKeepsTheTable()
{
    MainWindowFixture f;
    startWith(f, kRecords);
    FolderFollower& follower = followerOf(f);
    QWidget other;
    other.show();
    activate(&other);
    follower.setActivationIntervalMs(0);

    // A network share drops: the folder is gone for a while.
    const QString away = f.rootPath() + QStringLiteral("/away");
    // Moving the data folder away stands for the share dropping; the watch on it is lost.
    QVERIFY(QDir().rename(f.dataPath(), away));
    QTRY_VERIFY(!follower.watcher().hasChangeNotification());
    // Activation tries to read the missing folder; the table and the list keep the last-read
    // records and no error is shown.
    activate(&f.window());
    QCoreApplication::processEvents();
    QCOMPARE(tableNames(f), (QStringList{kA, kB, kC}));
    QCOMPARE(sorted(listedNames(f)), (QStringList{kA, kB, kC}));
    QCOMPARE(f.dialogs.log(), QStringList());

    // It comes back with a change made meanwhile: the next activation reads it and
    // watches it again.
    QVERIFY(QFile::remove(away + u'/' + kC));
    QVERIFY(QDir().rename(away, f.dataPath()));
    activate(&other);
    // Each activation is preceded by activating the other window, so that it counts anew.
    activate(&f.window());
    QTRY_COMPARE(tableNames(f), (QStringList{kA, kB}));
    // The reading also watches the folder again, so kD's addition next arrives without an
    // activation.
    QVERIFY(follower.watcher().hasChangeNotification());
    f.writeRecord(kD, QStringLiteral("Date"), QStringLiteral("sweet"));
    QTRY_COMPARE(tableNames(f), (QStringList{kA, kB, kD}));
    QCOMPARE(f.dialogs.log(), QStringList());
}

// One file that cannot be read, arriving while the program follows the folder, takes no
// other record out of the table, the list or the searches; the user is told of it once,
// and again only when it changes.
void FollowFolderTest::damagedArrivalHidesNoRecord_data()
{
    // 'new' writes a one-field file under a new .ACP name, 'cut' overwrites an existing record
    // with one field, and 'large' makes a file one byte over kLargestRecordFile.
    QTest::addColumn<QString>("kind");
    QTest::newRow("one field under a new record number") << "new";
    QTest::newRow("a listed record cut to one field") << "cut";
    QTest::newRow("larger than any record") << "large";
}

void FollowFolderTest::damagedArrivalHidesNoRecord()
{
    QFETCH(QString, kind);
    MainWindowFixture f;
    QStringList names;
    // 900 records named "03" and i in nine zero-padded digits, all sharing the words searched for
    // later.
    for (int i = 0; i < 900; ++i) {
        const QString name = QStringLiteral("03%1.ACC").arg(i, 9, 10, QLatin1Char('0'));
        f.writeRecord(name, QStringLiteral("Record %1").arg(i), QStringLiteral("a common word"));
        names << name;
    }
    f.writeLocation(f.dataPath());
    f.start();
    f.dialogs.clear();
    QCOMPARE(f.table.count(), 900);
    FolderFollower& follower = followerOf(f);
    int readings = follower.followCount();

    // In the middle of the listing wherever the file system puts it: the name of a
    // record between the others.
    const QString damaged = kind == u"cut" ? names[450] : QStringLiteral("03000000450.ACP");
    // For 'cut' the damaged name is names[450], 03000000450.ACC; otherwise it is 03000000450.ACP,
    // which sorts right after it, among the others. 'expected' starts as the 900 names, so a new
    // damaged name is not expected in the table.
    QStringList expected = names;
    if (kind == u"large") {
        QFile file(f.dataPath() + damaged);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A valid-looking start, then resized past the largest record the program reads.
        QVERIFY(file.write("\"Large\"\r\n\"") > 0);
        QVERIFY(file.resize(kLargestRecordFile + 1));
    } else {
        f.writeFile(damaged, "\"Lonely subject\"\r\n");
    }

    // One dialog within 20 seconds tells of the damaged file.
    QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.log().size(), 1, 20000);
    QVERIFY(follower.followCount() > readings);
    // Every record stays, the cut one with what it held when last read.
    QCOMPARE(tableNames(f), sorted(expected));
    // The list keeps all 900 lines; a new damaged file is not added.
    QCOMPARE(f.ui().topicList->count(), 900);
    // The message names the file and says that the other records stay listed.
    QVERIFY2(f.dialogs.log().front().startsWith(QStringLiteral("Attention! | Error : ")),
             qPrintable(f.dialogs.log().front()));
    QVERIFY2(f.dialogs.log().front().contains(damaged), qPrintable(f.dialogs.log().front()));
    QVERIFY(f.dialogs.log().front().endsWith(QStringLiteral("; the other records stay listed")));
    if (kind == u"cut")
        QCOMPARE(subjectInTable(f, damaged), QStringLiteral("Record 450"));
    typeInto(f.ui().firstTermBox, QStringLiteral("common"));
    // A search over all records neither loses any nor tells of the damaged file again.
    clickButton(f.ui().searchButton);
    QCOMPARE(f.ui().topicList->count(), 900);
    QCOMPARE(f.dialogs.log().size(), 1);

    // Other changes are followed without telling of the same file again.
    clickButton(f.ui().showAllButton);
    f.dialogs.clear();
    readings = follower.followCount();
    f.writeRecord(kD, QStringLiteral("Date"), QStringLiteral("a common word"));
    expected << kD;
    QTRY_COMPARE_WITH_TIMEOUT(tableNames(f), sorted(expected), 20000);
    // Waits until the reading is over and none is pending or scheduled, so a late second message
    // would already show.
    QTRY_VERIFY_WITH_TIMEOUT(follower.followCount() > readings && !follower.watcher().hasPending() &&
                                 !follower.readingAgainSoon(),
                             20000);
    QCOMPARE(f.dialogs.log(), QStringList());

    // Changed, and still damaged: told again.
    f.writeFile(damaged, "\"Another lonely subject\"\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(f.dialogs.log().size(), 1, 20000);
    QVERIFY(f.dialogs.log().front().contains(damaged));

    // Repaired: listed, nothing said.
    f.dialogs.clear();
    f.writeRecord(damaged, QStringLiteral("Repaired"), QStringLiteral("whole again"));
    // For 'new' and 'large' the repaired file joins the list; for 'cut' it was there all along.
    if (!expected.contains(damaged))
        expected << damaged;
    QTRY_COMPARE_WITH_TIMEOUT(subjectInTable(f, damaged), QStringLiteral("Repaired"), 20000);
    QCOMPARE(tableNames(f), sorted(expected));
    QCOMPARE(f.dialogs.log(), QStringList());
}

// Another computer's "Encrypt then exit" arrives as its records' encrypted files taking
// the place of the plain ones, often over several readings: the user is told once why
// the records went, and again only for a later locking once they came back.
void FollowFolderTest::recordsLockedElsewhereAreToldOnce()
{
    MainWindowFixture f;
    startWith(f, kRecords);
    FolderFollower& follower = followerOf(f);
    // Two records locked together; should a reading fall between the two, the first
    // alone is counted and the second is not told again.
    auto toldOnce = [&] {
        // Exactly one message, counting two records or, if a reading fell between the two
        // lockings, one.
        const QStringList log = f.dialogs.log();
        return log == QStringList{QStringLiteral("Attention! | ") + lockedElsewhereText(2)} ||
               log == QStringList{QStringLiteral("Attention! | ") + lockedElsewhereText(1)};
    };
    auto settled = [&](int readings) {
        // Settled: a reading after 'readings' happened, nothing waits in the watcher and no
        // further reading is scheduled.
        return follower.followCount() > readings && !follower.watcher().hasPending() &&
               !follower.readingAgainSoon();
    };
    // As a sync tool brings them: the encrypted file, then the plain one goes.
    auto lock = [&](const QString& name) {
        // The encrypted file is a header and 200 filler bytes, written before the plain record is
        // removed.
        f.writeFile(encryptedName(name), QByteArray("QLKENC") + QByteArray(200, 'x'));
        QVERIFY(QFile::remove(f.dataPath() + name));
    };

    // A record deleted elsewhere is no locking.
    int readings = follower.followCount();
    // Adding and removing kD with no encrypted file arriving must not be taken for a locking.
    f.writeRecord(kD, QStringLiteral("Date"), QStringLiteral("sweet"));
    QTRY_VERIFY(settled(readings));
    readings = follower.followCount();
    QVERIFY(QFile::remove(f.dataPath() + kD));
    QTRY_VERIFY(settled(readings));
    QCOMPARE(f.dialogs.log(), QStringList());

    lock(kA);
    lock(kB);
    // kA and kB are gone from the table; kC stays.
    QTRY_COMPARE(tableNames(f), QStringList{kC});
    QVERIFY2(toldOnce(), qPrintable(f.dialogs.log().join(u'\n')));
    // The rest arrives in a later reading: nothing more is said.
    readings = follower.followCount();
    // kC is locked after the message was shown, in a later reading: no second message.
    lock(kC);
    QTRY_COMPARE(tableNames(f), QStringList());
    QTRY_VERIFY(settled(readings));
    QVERIFY2(toldOnce(), qPrintable(f.dialogs.log().join(u'\n')));

    // Restored there, the records come back; a later locking is told again.
    f.dialogs.clear();
    // Each record comes back and its encrypted file goes; nothing is said of that.
    for (const StoredFile& r : kRecords) {
        f.writeRecord(r.name, r.subject, r.body);
        QVERIFY(QFile::remove(f.dataPath() + encryptedName(r.name)));
    }
    QTRY_COMPARE(tableNames(f), (QStringList{kA, kB, kC}));
    QCOMPARE(f.dialogs.log(), QStringList());
    // A new locking after the restore is told again.
    lock(kA);
    lock(kC);
    QTRY_COMPARE(tableNames(f), QStringList{kB});
    QVERIFY2(toldOnce(), qPrintable(f.dialogs.log().join(u'\n')));
}

// QTEST_MAIN makes a full application, since the main window is shown and activated.
QTEST_MAIN(FollowFolderTest)

// The watch begins before the start-up reads the folder, so that the first save already
// goes by the names of the changed files: a change made by another program right after
// the start is among them, and so is the program's own save.
void FollowFolderTest::changesAreNamedFromTheStartOn()
{
    MainWindowFixture f;
    startWith(f, kRecords);
    // The watcher the follower started before the start-up reading.
    FolderWatcher& watcher = followerOf(f).watcher();
    if (!watcher.hasChangeNotification())
        QSKIP("this folder's file system gives no change notification");
    f.writeRecord(kD, QStringLiteral("Elder"), QStringLiteral("berry"));
    // Even this first asking by the test gives a set, not the empty optional a newly started watch
    // gives at its first asking, and kD, written after the start, is in it.
    const std::optional<QSet<QString>> named = watcher.takeChangedNames();
    QVERIFY(named);
    QVERIFY(named->contains(kD));
}

#include "test_followfolder.moc"
