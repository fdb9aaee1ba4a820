/*
 * Drives the Save Record button through a MainWindowFixture. Each test writes its record files
 * with startWith, fills the boxes, may flip the flag and queue a Yes or No for the question a
 * shown record raises, then clicks Save Record. It then checks the dialog log, the record number
 * box, the exact bytes of every file and the names in the list and the table. A new record's name
 * comes from the fixture clock and skips digits that any file already holds, whatever its letter
 * or case; the letter is P when the flag is checked and C when not. The failure cases (a dangling
 * link, a name held by another record, a full disk, linked files) check that files on disk keep
 * their bytes.
 */
#include "EditingHelpers.h"
#include "EditingTest.h"

#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "store/RecordFile.h"
#include "text/TopicLine.h"
#include "support/FullDisk.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace quenlark;
using namespace quenlark::test;

namespace {

// The question Save Record asks when a record is shown, in the log's "title | text" form; every
// test that answers it expects this line first in the log.
const QString kQuestion = QStringLiteral(
    "Modify existing record?! | Answer Yes to modify the existing record or No to create a new record.");

// Takes the list by value and returns it sorted, so the caller's list stays as it was.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

// Flips the flag box with a Space key press on the focused box, as a user would, rather than
// through setChecked.
void toggleFlag(MainWindowFixture& f)
{
    f.ui().flagBox->setFocus();
    QTest::keyClick(f.ui().flagBox, Qt::Key_Space);
}

} // namespace

// Both rows save with the fixture's clock unchanged, so the digits are the same and only the
// letter follows the flag: P when checked, C when not.
void EditingTest::saveNewRecord_data()
{
    QTest::addColumn<bool>("flagged");
    QTest::addColumn<QString>("name");
    QTest::newRow("flagged") << true << QStringLiteral("09132301855.ACP");
    QTest::newRow("not flagged") << false << QStringLiteral("09132301855.ACC");
}

void EditingTest::saveNewRecord()
{
    QFETCH(bool, flagged);
    QFETCH(QString, name);
    MainWindowFixture f;
    // The older record holds other digits, so it does not push the new name to another second; it
    // must stay in the folder, the table and the list beside the new one.
    startWith(f, {{QStringLiteral("01010101010.ACC"), QStringLiteral("Older"), QStringLiteral("kept")}});
    typeInto(f.ui().subjectBox, QStringLiteral("Groceries"));
    // The typed line break is stored as CR LF, as the expected bytes below show.
    typeInto(f.ui().bodyBox, QStringLiteral("milk\nbread"));
    if (flagged)
        toggleFlag(f);

    clickButton(f.ui().saveRecordButton);

    // An empty log: a new record raises no question and no error.
    QCOMPARE(f.dialogs.log(), QStringList());
    QCOMPARE(f.ui().recordNumberBox->text(), name);
    QCOMPARE(f.readFile(name), recordFileBytes(QStringLiteral("Groceries"), QStringLiteral("milk\r\nbread")));
    // The list's names are sorted before comparing, so only which names it holds is checked, not
    // their order.
    QCOMPARE(sorted(listedNames(f)), sorted({QStringLiteral("01010101010.ACC"), name}));
    QCOMPARE(tableNames(f), sorted({QStringLiteral("01010101010.ACC"), name}));
    QVERIFY(f.ui().topicList->topics().contains(TopicLine(QStringLiteral("Groceries"), name)));
    QCOMPARE(f.ui().subjectBox->text(), QStringLiteral("Groceries"));
    // After the save the boxes keep the typed subject and flag, and the number box shows the new
    // name.
    QCOMPARE(f.ui().flagBox->isChecked(), flagged);
    QVERIFY(pointerIsDefault(f));
}

void EditingTest::saveWritesExactBytes()
{
    MainWindowFixture f;
    // No records at the start, so after the save the folder holds only the new file.
    startWith(f, {});
    typeInto(f.ui().subjectBox, QStringLiteral("He said \"hi\""));
    typeInto(f.ui().bodyBox, QStringLiteral("one\ntwo \"2\"\nthree"));

    clickButton(f.ui().saveRecordButton);

    QCOMPARE(f.dialogs.log(), QStringList());
    QCOMPARE(f.fileNames(), QStringList{QStringLiteral("09132301855.ACC")});
    // Each field is written between double quotes and ended by CR LF; inner double quotes become
    // tildes and the body's line breaks become CR LF inside its quotes.
    QCOMPARE(f.readFile(QStringLiteral("09132301855.ACC")), QByteArray("\"He said ~hi~\"\r\n"
                                                                       "\"one\r\n"
                                                                       "two ~2~\r\n"
                                                                       "three\"\r\n"));
    // The quote rule works on copies: the boxes and the list show double quotes, the
    // table holds the tildes as read.
    QCOMPARE(f.ui().subjectBox->text(), QStringLiteral("He said \"hi\""));
    // The body box is refilled after the save: its line breaks now read CR LF.
    QCOMPARE(f.ui().bodyBox->text(), QStringLiteral("one\r\ntwo \"2\"\r\nthree"));
    QCOMPARE(f.table.subject(0), QStringLiteral("He said ~hi~"));
    QCOMPARE(f.table.body(0), QStringLiteral("one\r\ntwo ~2~\r\nthree"));
    // The list shows the subject with double quotes, followed by a space and the rest of the topic
    // line.
    QVERIFY(f.ui().topicList->topics().value(0).startsWith(QStringLiteral("He said \"hi\" ")));
}

// Columns: the shown file, the answer to the question, whether the flag is flipped, the name
// expected after the save and the files left in the folder.
void EditingTest::saveShownRecord_data()
{
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<bool>("toggle");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QStringList>("files");

    const QString c55 = QStringLiteral("09132301855.ACC");
    const QString p55 = QStringLiteral("09132301855.ACP");
    const QString c56 = QStringLiteral("09132301856.ACC");
    const QString p56 = QStringLiteral("09132301856.ACP");
    // Yes keeps the digits: with the same flag the same file is rewritten, with a changed flag the
    // record ends up under the other letter alone and the old file is gone.
    QTest::newRow("Yes, same flag: rewritten in place") << c55 << true << false << c55 << QStringList{c55};
    QTest::newRow("Yes, flag set: new letter") << c55 << true << true << p55 << QStringList{p55};
    QTest::newRow("Yes, flag cleared: new letter") << p55 << true << true << c55 << QStringList{c55};
    // No leaves the shown file as it was and saves at the next second, 56, since 55 is held by the
    // shown file; a flipped flag only picks the letter.
    QTest::newRow("No: a second record") << c55 << false << false << c56 << QStringList{c55, c56};
    QTest::newRow("No, flag set: the digits of the other letter are taken too")
        << c55 << false << true << p56 << QStringList{c55, p56};
}

void EditingTest::saveShownRecord()
{
    QFETCH(QString, shown);
    QFETCH(bool, yes);
    QFETCH(bool, toggle);
    QFETCH(QString, saved);
    QFETCH(QStringList, files);
    MainWindowFixture f;
    startWith(f, {{shown, QStringLiteral("Old"), QStringLiteral("old body")}});
    // The shown record's bytes are kept to prove that No leaves its file untouched.
    const QByteArray oldBytes = f.readFile(shown);
    QVERIFY(clickTopic(f, shown));
    retype(f.ui().subjectBox, QStringLiteral("New"));
    retype(f.ui().bodyBox, QStringLiteral("new\nbody"));
    if (toggle)
        toggleFlag(f);
    // The answer is queued before the click, because the question is asked during the save.
    yes ? f.dialogs.answerYes() : f.dialogs.answerNo();

    clickButton(f.ui().saveRecordButton);

    // Exactly one dialog: the question, and no error.
    QCOMPARE(f.dialogs.log(), QStringList{kQuestion});
    QCOMPARE(f.ui().recordNumberBox->text(), saved);
    QCOMPARE(f.fileNames(), files);
    QCOMPARE(f.readFile(saved), recordFileBytes(QStringLiteral("New"), QStringLiteral("new\r\nbody")));
    if (!yes)
        QCOMPARE(f.readFile(shown), oldBytes);
    // The list's names are sorted before being compared with the sorted file names.
    QCOMPARE(sorted(listedNames(f)), files);
    QCOMPARE(tableNames(f), files);
    QVERIFY(pointerIsDefault(f));

    // The saved record is the shown one now: Yes rewrites that same file.
    f.dialogs.clear();
    f.dialogs.answerYes();
    retype(f.ui().bodyBox, QStringLiteral("again"));
    // The file list is unchanged: the second save adds no file and moves no record, even after a
    // flag change in the first save.
    clickButton(f.ui().saveRecordButton);
    QCOMPARE(f.fileNames(), files);
    QCOMPARE(f.readFile(saved), recordFileBytes(QStringLiteral("New"), QStringLiteral("again")));
}

// Each row empties the subject. With an empty body the refusal is "nothing to save", with text in
// the body it is "no subject", and a flipped flag alone does not count as something to save. When
// a record is shown, the question is asked and answered first, and the refusal follows whatever
// the answer.
void EditingTest::saveRefusals_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("toggle");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("message");

    const QString nothing = QStringLiteral("There is nothing to save!");
    const QString noSubject = QStringLiteral("The subject field may not be left empty!");
    // An empty answer queues nothing, as no question is asked without a shown record.
    QTest::newRow("nothing, no record shown") << false << "" << false << "" << nothing;
    QTest::newRow("no subject, no record shown") << false << "" << true << "text" << noSubject;
    QTest::newRow("nothing, shown, Yes, flag changed") << true << "yes" << true << "" << nothing;
    QTest::newRow("nothing, shown, No") << true << "no" << false << "" << nothing;
    QTest::newRow("no subject, shown, Yes") << true << "yes" << false << "text" << noSubject;
    QTest::newRow("no subject, shown, No, flag changed") << true << "no" << true << "text" << noSubject;
}

void EditingTest::saveRefusals()
{
    QFETCH(bool, shown);
    QFETCH(QString, answer);
    QFETCH(bool, toggle);
    QFETCH(QString, body);
    QFETCH(QString, message);
    MainWindowFixture f;
    const QString name = QStringLiteral("09132301855.ACC");
    startWith(f, {{name, QStringLiteral("Old"), QStringLiteral("old body")}});
    const QByteArray oldBytes = f.readFile(name);
    if (shown)
        QVERIFY(clickTopic(f, name));
    // The subject is emptied in every row, so every row is refused.
    retype(f.ui().subjectBox, QString());
    retype(f.ui().bodyBox, body);
    if (toggle)
        toggleFlag(f);
    if (!answer.isEmpty())
        answer == u"yes" ? f.dialogs.answerYes() : f.dialogs.answerNo();

    clickButton(f.ui().saveRecordButton);

    QStringList expected;
    if (shown)
        expected << kQuestion;
    // The refusal comes after the question, so it is the second line of the log when a record is
    // shown.
    expected << QStringLiteral("Attention! | ") + message;
    QCOMPARE(f.dialogs.log(), expected);
    // The queued answer was used up by the question, so none is left over for a later dialog.
    QCOMPARE(f.dialogs.pendingAnswers(), 0);
    QCOMPARE(f.fileNames(), QStringList{name});
    // Nothing is written: the one file keeps its name and bytes.
    QCOMPARE(f.readFile(name), oldBytes);
    // The boxes keep what was typed and the flag as flipped, and the number box keeps the shown
    // name or stays empty.
    QCOMPARE(f.ui().recordNumberBox->text(), shown ? name : QString());
    QCOMPARE(f.ui().bodyBox->text(), body);
    QCOMPARE(f.ui().flagBox->isChecked(), toggle);
    QCOMPARE(listedNames(f), QStringList{name});
}

// Columns: the clock, the files already in the folder, the flag and the name the next new record
// must take. The rows show the digits as month, day, hour, minute, the last digit of the year and
// then the second, so a clock ten years later gives the same name again.
void EditingTest::newNumberSkipsTakenNames_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<bool>("flagged");
    QTest::addColumn<QString>("expected");

    const QDateTime now(QDate(2008, 9, 13), QTime(23, 1, 55));
    QTest::newRow("free second") << now << QStringList{} << false << "09132301855.ACC";
    QTest::newRow("same letter taken") << now << QStringList{"09132301855.ACC"} << false << "09132301856.ACC";
    // The other letter holds the digits too: the unflagged record does not land on 55 beside the P
    // file.
    QTest::newRow("other letter taken")
        << now << QStringList{"09132301855.ACP"} << false << "09132301856.ACC";
    // Taken names are matched without regard to case: 09132301855.acc still blocks 55 for a
    // flagged record.
    QTest::newRow("lower-case name taken")
        << now << QStringList{"09132301855.acc"} << true << "09132301856.ACP";
    // Each taken second is skipped in turn: 55, 56 and 57 are held, so 58 is used.
    QTest::newRow("several seconds taken")
        << now << QStringList{"09132301855.ACC", "09132301856.ACP", "09132301857.acp"} << false
        << "09132301858.ACC";
    QTest::newRow("ten years later, same name")
        << QDateTime(QDate(2018, 9, 13), QTime(23, 1, 55)) << QStringList{"09132301855.ACC"} << false
        << "09132301856.ACC";
    // 59 is taken, so the next second moves the minute from 01 to 02 and the seconds to 00, giving
    // 09132302800.
    QTest::newRow("into the next minute") << QDateTime(QDate(2008, 9, 13), QTime(23, 1, 59))
                                          << QStringList{"09132301859.ACC"} << false << "09132302800.ACC";
}

void EditingTest::newNumberSkipsTakenNames()
{
    QFETCH(QDateTime, now);
    QFETCH(QStringList, existing);
    QFETCH(bool, flagged);
    QFETCH(QString, expected);
    MainWindowFixture f;
    // The clock is set before the folder is filled and the save is made.
    f.clock.set(now);
    QList<StoredFile> records;
    for (const QString& name : existing)
        records.append({name, QStringLiteral("Earlier ") + name, QStringLiteral("keep me")});
    startWith(f, records);
    typeInto(f.ui().subjectBox, QStringLiteral("Newest"));
    if (flagged)
        toggleFlag(f);

    clickButton(f.ui().saveRecordButton);

    QCOMPARE(f.dialogs.log(), QStringList());
    QCOMPARE(f.ui().recordNumberBox->text(), expected);
    // No body was typed, so the file holds an empty body field.
    QCOMPARE(f.readFile(expected), recordFileBytes(QStringLiteral("Newest"), QString()));
    // The earlier records keep their own bytes: nothing was overwritten.
    for (const QString& name : existing)
        QCOMPARE(f.readFile(name),
                 recordFileBytes(QStringLiteral("Earlier ") + name, QStringLiteral("keep me")));
    QCOMPARE(f.fileNames(), sorted(existing + QStringList{expected}));
}

void EditingTest::sameSecondSavesKeepEveryRecord()
{
    MainWindowFixture f;
    startWith(f, {});
    const QStringList subjects{QStringLiteral("First"), QStringLiteral("Second"), QStringLiteral("Third")};
    for (const QString& subject : subjects) {
        // Clear starts a new record each time; otherwise the saved record would be shown and the
        // save would ask the question, which the empty log shows did not happen.
        clickButton(f.ui().clearButton);
        typeInto(f.ui().subjectBox, subject);
        typeInto(f.ui().bodyBox, subject.toLower());
        if (subject == u"Third")
            toggleFlag(f);
        // The clock is never moved, so the three saves in one second take 55, 56 and 57, and the
        // third, flagged, ends in P.
        clickButton(f.ui().saveRecordButton);
    }

    QCOMPARE(f.dialogs.log(), QStringList());
    const QStringList names{QStringLiteral("09132301855.ACC"), QStringLiteral("09132301856.ACC"),
                            QStringLiteral("09132301857.ACP")};
    QCOMPARE(f.fileNames(), names);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(f.readFile(names[i]), recordFileBytes(subjects[i], subjects[i].toLower()));
    QCOMPARE(listedNames(f), names);
}

void EditingTest::flagChangeKeepsRecordWhenWriteFails()
{
#ifdef Q_OS_WIN
    // QFile::link makes a shortcut file on Windows rather than a symbolic link, so there the write
    // would not fail.
    QSKIP("needs a symbolic link to make the write fail");
#endif
    MainWindowFixture f;
    const QString shown = QStringLiteral("09132301855.ACC");
    const QString renamed = QStringLiteral("09132301855.ACP");
    startWith(f, {{shown, QStringLiteral("Precious"), QStringLiteral("do not lose me")}});
    const QByteArray oldBytes = f.readFile(shown);
    QVERIFY(clickTopic(f, shown));
    // The new name leads into a folder that does not exist, so writing it fails.
    QVERIFY(QFile::link(f.rootPath() + QStringLiteral("/no/such/folder/x"), f.dataPath() + renamed));
    retype(f.ui().bodyBox, QStringLiteral("changed"));
    toggleFlag(f);
    // The flag change sends the record to the P name, which is the dangling link.
    f.dialogs.answerYes();

    clickButton(f.ui().saveRecordButton);

    // Two dialogs: the question, then the write error.
    QCOMPARE(f.dialogs.shown().size(), 2);
    QCOMPARE(f.dialogs.shown().at(1).title, QStringLiteral("Attention!"));
    QVERIFY2(f.dialogs.shown().at(1).text.startsWith(QStringLiteral("Error : ")),
             qPrintable(f.dialogs.log().join(u'\n')));
    // The C file keeps its bytes: the old record is not removed when the new name cannot be
    // written.
    QCOMPARE(f.readFile(shown), oldBytes);
    QCOMPARE(f.ui().recordNumberBox->text(), shown);
    // The list and the table still hold only the old name.
    QCOMPARE(listedNames(f), QStringList{shown});
    QCOMPARE(tableNames(f), QStringList{shown});
    QVERIFY(pointerIsDefault(f));
}

void EditingTest::flagChangeNeverOverwritesAnotherRecord()
{
    MainWindowFixture f;
    const QString mine = QStringLiteral("09132301855.ACC");
    const QString other = QStringLiteral("09132301855.ACP");
    startWith(f, {{mine, QStringLiteral("Mine"), QStringLiteral("mine")},
                  {other, QStringLiteral("Other"), QStringLiteral("other")}});
    const QByteArray mineBytes = f.readFile(mine);
    const QByteArray otherBytes = f.readFile(other);
    QVERIFY(clickTopic(f, mine));
    // Flipping the flag targets 09132301855.ACP, the name of the other record.
    toggleFlag(f);
    f.dialogs.answerYes();

    clickButton(f.ui().saveRecordButton);

    // The save stops with error 58, naming the existing file by its native path.
    QCOMPARE(f.dialogs.log(),
             (QStringList{kQuestion, QStringLiteral("Attention! | Error : 58 - File already exists: ") +
                                         QDir::toNativeSeparators(f.dataPath() + other)}));
    QCOMPARE(f.readFile(mine), mineBytes);
    QCOMPARE(f.readFile(other), otherBytes);
    // Neither file changed, and the shown record is still the C one.
    QCOMPARE(f.ui().recordNumberBox->text(), mine);
    QVERIFY(pointerIsDefault(f));
}

namespace {

// A body of a real record's size (7669 bytes as a file), in lines of ordinary words.
QString longBody()
{
    const QString line =
        QStringLiteral("Dear Ann, the cherries came in late this year but the pears are fine. ");
    QString body;
    while (body.size() < 7650)
        body += line + QStringLiteral("\r\n");
    // Each line is 70 characters and a CR LF, 72 in all; 107 lines make 7704, the first size not
    // below 7650, and the cut keeps 7648, ending part way into the last line. With the
    // 13-character subject, two pairs of quotes and two CR LFs, the file has 7648 + 13 + 8 = 7669
    // bytes.
    return body.left(7648);
}

} // namespace

// Columns: whether a record is shown, whether its flag flips, how many bytes are left free, and
// the name the save must reach once the disk has room again. The new record goes to 56 because
// 09132301855.ACC already holds 55.
void EditingTest::saveOnAFullDiskKeepsEveryRecord_data()
{
    QTest::addColumn<bool>("shown");  // false: a new record
    QTest::addColumn<bool>("toggle"); // a change of flag
    QTest::addColumn<qint64>("bytesFree");
    QTest::addColumn<QString>("target");
    QTest::newRow("modify, nothing free") << true << false << qint64(0) << QStringLiteral("09132301855.ACC");
    // The first 4096 bytes fit: the write fails part way through.
    QTest::newRow("modify, 4 KB free") << true << false << qint64(4096) << QStringLiteral("09132301855.ACC");
    // A flag change writes under P, so once it goes through the C file is gone.
    QTest::newRow("flag change, nothing free")
        << true << true << qint64(0) << QStringLiteral("09132301855.ACP");
    QTest::newRow("flag change, 4 KB free")
        << true << true << qint64(4096) << QStringLiteral("09132301855.ACP");
    QTest::newRow("new record, nothing free")
        << false << false << qint64(0) << QStringLiteral("09132301856.ACC");
}

void EditingTest::saveOnAFullDiskKeepsEveryRecord()
{
    QUENLARK_REQUIRE_FULL_DISK();
    QFETCH(bool, shown);
    QFETCH(bool, toggle);
    QFETCH(qint64, bytesFree);
    QFETCH(QString, target);
    FullDisk disk;
    QVERIFY(disk.isValid());
    // The fixture is built on the FullDisk's path, so its records are written on that disk.
    MainWindowFixture f(disk.path());
    const QString mine = QStringLiteral("09132301855.ACC");
    const QString other = QStringLiteral("01010101010.ACP");
    startWith(f, {{mine, QStringLiteral("Letter to Ann"), longBody()},
                  {other, QStringLiteral("Other"), QStringLiteral("other")}});
    const QStringList files = f.fileNames();
    const QByteArray mineBytes = f.readFile(mine);
    const QByteArray otherBytes = f.readFile(other);
    // The record file is larger than 4096 bytes, so with 4 KB free a rewrite cannot finish.
    QCOMPARE(mineBytes.size(), 7669);
    if (shown) {
        QVERIFY(clickTopic(f, mine));
        typeInto(f.ui().bodyBox, QStringLiteral("P.S. "));
        if (toggle)
            toggleFlag(f);
        f.dialogs.answerYes();
    } else {
        typeInto(f.ui().subjectBox, QStringLiteral("New"));
        typeInto(f.ui().bodyBox, QStringLiteral("a new record"));
    }
    // The disk is filled only after the records are written and the edit is made, so bytesFree is
    // what the save itself has.
    QVERIFY(disk.fill(bytesFree));

    clickButton(f.ui().saveRecordButton);

    // Said in the user's terms: what became of the record, where the text is, what to do.
    const QString error =
        QStringLiteral("Attention! | Error : 61 - Disk full: ") +
        (shown ? QStringLiteral("record ") + mine +
                     QStringLiteral(
                         " was not saved and is unchanged on disk; your changes are still on screen.")
               : QStringLiteral("the new record was not saved; its text is still on screen.")) +
        QStringLiteral("  Free some space on the disk, then click Save Record again.");
    // A shown record gets the question first, then the error; a new record gets only the error.
    QCOMPARE(f.dialogs.log(), shown ? (QStringList{kQuestion, error}) : (QStringList{error}));
    // Every record as it was, nothing half-written, no temporary left behind.
    QCOMPARE(FullDisk::namesIn(f.dataPath()), files);
    QCOMPARE(f.readFile(mine), mineBytes);
    QCOMPARE(f.readFile(other), otherBytes);
    // The number box still shows the record, or stays empty for a new one.
    QCOMPARE(f.ui().recordNumberBox->text(), shown ? mine : QString());
    QCOMPARE(sorted(listedNames(f)), files);
    QVERIFY(pointerIsDefault(f));

    // With room again the same save goes through.
    disk.release();
    f.dialogs.clear();
    if (shown)
        f.dialogs.answerYes();
    // The same boxes are saved again without retyping: the text stayed on screen.
    clickButton(f.ui().saveRecordButton);
    QCOMPARE(f.dialogs.log(), shown ? (QStringList{kQuestion}) : (QStringList{}));
    QCOMPARE(f.ui().recordNumberBox->text(), target);
    // Only a shown record had "P.S. " typed, so a new record skips this check.
    QVERIFY(f.readFile(target).contains("P.S. ") || !shown);
    // A flag change leaves no C file; a modify or a new record keeps it.
    QCOMPARE(f.fileNames().contains(mine), !toggle);
}

// Six rows: a symbolic or a hard link, each with a modify, a flag change and a delete.
void EditingTest::linkedRecordFilesAreNeverWrittenThrough_data()
{
    QTest::addColumn<bool>("symbolic"); // false: a hard link
    QTest::addColumn<QString>("action");
    for (bool symbolic : {true, false}) {
        const char* kind = symbolic ? "symbolic link" : "hard link";
        for (const char* action : {"modify", "flag change", "delete"})
            QTest::addRow("%s, %s", kind, action) << symbolic << QString::fromLatin1(action);
    }
}

void EditingTest::linkedRecordFilesAreNeverWrittenThrough()
{
#ifndef Q_OS_UNIX
    QSKIP("links are made with POSIX calls");
#else
    QFETCH(bool, symbolic);
    QFETCH(QString, action);
    MainWindowFixture f;
    // A file of the user's outside the data folder, and a record name that leads to it.
    const QString outside = f.makeFolder(QStringLiteral("outside")) + QStringLiteral("letter.txt");
    const QByteArray outsideBytes =
        storedRecordBytes({QStringLiteral("Not a record"), QStringLiteral("keep me")});
    {
        // The inner scope closes the file, so its bytes are on disk before it is linked and read.
        QFile file(outside);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(outsideBytes) == outsideBytes.size());
    }
    const QString name = QStringLiteral("09132301855.ACC");
    const QString linkPath = f.dataPath() + name;
    if (symbolic)
        QVERIFY(QFile::link(outside, linkPath));
    else
        QCOMPARE(::link(QFile::encodeName(outside).constData(), QFile::encodeName(linkPath).constData()), 0);
    // The folder is read after the link exists, so the linked file is listed as a record.
    startWith(f, {});
    QVERIFY(clickTopic(f, name));
    // The record was read through the link.
    QCOMPARE(f.ui().bodyBox->text(), QStringLiteral("keep me"));

    QString left = name;
    if (action == u"delete") {
        clickButton(f.ui().deleteTopicButton);
        // After a delete no file may remain in the folder.
        left.clear();
    } else {
        retype(f.ui().bodyBox, QStringLiteral("changed"));
        if (action == u"flag change") {
            toggleFlag(f);
            // A flag change leaves the record under the P name.
            left = QStringLiteral("09132301855.ACP");
        }
        f.dialogs.answerYes();
        clickButton(f.ui().saveRecordButton);
    }

    // A delete asks nothing; the saves ask the question once.
    QCOMPARE(f.dialogs.log(), action == u"delete" ? (QStringList{}) : (QStringList{kQuestion}));
    QFile file(outside);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The outside file keeps its bytes, through both kinds of link and all three actions.
    QCOMPARE(file.readAll(), outsideBytes);
    QCOMPARE(f.fileNames(), left.isEmpty() ? (QStringList{}) : (QStringList{left}));
    if (!left.isEmpty()) {
        // The record left is a plain file holding the new body, not a link to the outside file.
        QVERIFY(!QFileInfo(f.dataPath() + left).isSymLink());
        QCOMPARE(f.readFile(left),
                 recordFileBytes(QStringLiteral("Not a record"), QStringLiteral("changed")));
    }
#endif
}
