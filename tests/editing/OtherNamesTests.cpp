/*
 * Checks three things about record file names. Files named unlike the program's own (sync-conflict
 * copies, names holding blanks, short names) open, save and delete like records. Names reaching
 * outside the data folder are refused before any file is touched. A subject crafted to hold the
 * gap text still opens its own file. Each test starts the real main window with startWith, drives
 * it with clicks and typing, answers the save question through scripted dialogs and compares file
 * bytes with recordFileBytes.
 */
#include "EditingHelpers.h"
#include "EditingTest.h"

#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "store/RecordFile.h"
#include "text/TopicLine.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>

using namespace quenlark;
using namespace quenlark::test;

namespace {

// The question logged by a save while a record number is shown; answerYes or answerNo, set before
// the click, picks the reply.
const QString kQuestion = QStringLiteral(
    "Modify existing record?! | Answer Yes to modify the existing record or No to create a new record.");
// Shares its first eleven characters with the sync-conflict rows, so this file and the copy sit
// side by side under the same subject.
const QString kOriginal = QStringLiteral("12010101922.ACC");

// Takes the list by value and returns it sorted, so the expected lists can be written in any
// order.
QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

} // namespace

// Sync tools keep the other computer's text of a record under a longer name; such a
// file, and any listed name of another making, opens, saves and deletes like a record.
void EditingTest::otherNamesOpenSaveAndDelete_data()
{
    QTest::addColumn<QString>("name");
    // flagged is true only for the row ending in .ACP, matching the flag box the test expects
    // after opening it.
    QTest::addColumn<bool>("flagged");
    QTest::newRow("sync conflict copy")
        << QStringLiteral("12010101922.sync-conflict-20261213-053513-N3ZFUHG.ACC") << false;
    QTest::newRow("flagged sync conflict copy")
        << QStringLiteral("12010101922.sync-conflict-20261213-053513-N3ZFUHG.ACP") << true;
    QTest::newRow("conflicted copy with blanks")
        << QStringLiteral("12010101922 (conflicted copy 2026-12-13).ACC") << false;
    QTest::newRow("name of 16 characters") << QStringLiteral("0505050505X.ACCX") << false;
    QTest::newRow("short name of another making") << QStringLiteral("a.ac") << false;
}

void EditingTest::otherNamesOpenSaveAndDelete()
{
    QFETCH(QString, name);
    QFETCH(bool, flagged);
    MainWindowFixture f;
    // Both records carry the subject "Shopping", so only the file name at the end of each entry
    // tells them apart for clickTopic.
    startWith(f, {{kOriginal, QStringLiteral("Shopping"), QStringLiteral("this computer's list")},
                  {name, QStringLiteral("Shopping"), QStringLiteral("the other computer's list")}});

    // Opens.
    QVERIFY(clickTopic(f, name));
    QCOMPARE(f.dialogs.log(), QStringList());
    QCOMPARE(f.ui().bodyBox->text(), QStringLiteral("the other computer's list"));
    QCOMPARE(f.ui().recordNumberBox->text(), name);
    QCOMPARE(f.ui().flagBox->isChecked(), flagged);

    // Yes keeps it under its own name.
    retype(f.ui().bodyBox, QStringLiteral("merged list"));
    f.dialogs.answerYes();
    clickButton(f.ui().saveRecordButton);
    QCOMPARE(f.dialogs.log(), QStringList{kQuestion});
    QCOMPARE(f.ui().recordNumberBox->text(), name);
    // Answering Yes rewrote the other-named file in place, and the file count stays at two.
    QCOMPARE(f.readFile(name), recordFileBytes(QStringLiteral("Shopping"), QStringLiteral("merged list")));
    QCOMPARE(f.fileNames(), sorted({kOriginal, name}));

    // No saves its text as a new record and leaves it as it is.
    f.dialogs.clear();
    f.dialogs.answerNo();
    clickButton(f.ui().saveRecordButton);
    QCOMPARE(f.dialogs.log(), QStringList{kQuestion});
    // The new name's ending follows the flag: .ACP when ticked, .ACC otherwise, and the fixed
    // clock makes the name the same on every run.
    const QString newName = flagged ? QStringLiteral("09132301855.ACP") : QStringLiteral("09132301855.ACC");
    QCOMPARE(f.ui().recordNumberBox->text(), newName);
    QCOMPARE(f.readFile(newName), recordFileBytes(QStringLiteral("Shopping"), QStringLiteral("merged list")));
    // Saving as a new record lists a third entry and leaves the other-named file in place.
    QCOMPARE(sorted(listedNames(f)), sorted({kOriginal, name, newName}));

    // Deleting removes it.
    QVERIFY(clickTopic(f, name));
    f.dialogs.clear();
    clickButton(f.ui().deleteTopicButton);
    QCOMPARE(f.dialogs.log(), QStringList());
    QVERIFY(!f.fileExists(name));
    QCOMPARE(f.fileNames(), sorted({kOriginal, newName}));
    QCOMPARE(sorted(listedNames(f)), sorted({kOriginal, newName}));
    // kOriginal's bytes are unchanged, so the delete removed only the file that was shown.
    QCOMPARE(f.readFile(kOriginal),
             recordFileBytes(QStringLiteral("Shopping"), QStringLiteral("this computer's list")));
}

// A name that is not a bare record-file name of the data folder is refused before any
// file is read, written or deleted, wherever it came from.
void EditingTest::namesOutsideTheFolderAreRefused_data()
{
    QTest::addColumn<QString>("number");
    QTest::newRow("parent folder") << QStringLiteral("../outside.ACC");
    QTest::newRow("sub folder") << QStringLiteral("sub/inside.ACC");
    QTest::newRow("dot dot") << QStringLiteral("..");
    QTest::newRow("hidden") << QStringLiteral(".hidden.ACC");
    QTest::newRow("not a record name") << QStringLiteral("notes.txt");
}

void EditingTest::namesOutsideTheFolderAreRefused()
{
    QFETCH(QString, number);
    MainWindowFixture f;
    startWith(f, {{kOriginal, QStringLiteral("Kept"), QStringLiteral("body")}});
    const QByteArray outside = recordFileBytes(QStringLiteral("Outside"), QStringLiteral("not ours"));
    QVERIFY(QDir(f.dataPath()).mkpath(QStringLiteral("sub")));
    // Every refused name except ".." gets a real file holding the same bytes, so any stray write
    // or delete shows up in untouched.
    for (const QString& planted : {QStringLiteral("../outside.ACC"), QStringLiteral("sub/inside.ACC"),
                                   QStringLiteral(".hidden.ACC"), QStringLiteral("notes.txt")}) {
        QFile file(f.dataPath() + planted);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(outside), outside.size());
    }
    const QString refusal = QStringLiteral("Attention! | Error : 52 - Bad file name: ") + number;
    // Returns false if any planted file is missing or differs, catching deletion as well as
    // overwriting.
    auto untouched = [&] {
        for (const QString& planted : {QStringLiteral("../outside.ACC"), QStringLiteral("sub/inside.ACC"),
                                       QStringLiteral(".hidden.ACC"), QStringLiteral("notes.txt")}) {
            QFile file(f.dataPath() + planted);
            if (!file.open(QIODevice::ReadOnly) || file.readAll() != outside)
                return false;
        }
        return true;
    };

    // The name goes straight into the record number box, bypassing the list, so the refusal cannot
    // depend on where the name came from.
    f.ui().recordNumberBox->setText(number);
    f.ui().subjectBox->setText(QStringLiteral("Crafted"));
    f.dialogs.answerYes();
    clickButton(f.ui().saveRecordButton);
    // The question comes first and the refusal second: the name is checked after Yes is answered
    // and before any write.
    QCOMPARE(f.dialogs.log(), (QStringList{kQuestion, refusal}));
    QVERIFY(untouched());

    f.dialogs.clear();
    clickButton(f.ui().deleteTopicButton);
    // Delete logs only the refusal, with no question before it.
    QCOMPARE(f.dialogs.log(), QStringList{refusal});
    QVERIFY(untouched());
    // Neither the refused save nor the planted files added an entry to the list.
    QCOMPARE(listedNames(f), QStringList{kOriginal});
}

// A subject of another making may hold what stands before a file name in an entry; the
// entry still opens its own file.
void EditingTest::subjectHoldingTheGapOpensItsOwnFile()
{
    MainWindowFixture f;
    // The subject holds the gap text followed by kOriginal, so a.acme's entry contains kOriginal's
    // name after a gap, though the line still ends with "a.acme".
    const QString crafted = QStringLiteral("Crafted") + topicGap() + kOriginal;
    startWith(f, {{kOriginal, QStringLiteral("Real"), QStringLiteral("real body")},
                  {QStringLiteral("a.acme"), crafted, QStringLiteral("crafted body")}});
    QVERIFY(clickTopic(f, QStringLiteral("a.acme")));
    QCOMPARE(f.dialogs.log(), QStringList());
    // The body and record number are a.acme's own, not kOriginal's.
    QCOMPARE(f.ui().bodyBox->text(), QStringLiteral("crafted body"));
    QCOMPARE(f.ui().recordNumberBox->text(), QStringLiteral("a.acme"));
}
