/*
 * Tests the main window's delete and clear buttons on three record files that startWith writes
 * before the window starts. Each test builds its own fixture and usually opens a record by
 * clicking its topic entry. It then presses one button and checks the files on disk, the topic
 * list, the record table, the text boxes and the scripted dialog log. The helpers in the anonymous
 * namespace fill the search and find boxes before a delete, and check afterwards that the delete
 * left them exactly as set.
 */
#include "EditingHelpers.h"
#include "EditingTest.h"

#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "text/TopicLine.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace quenlark;
using namespace quenlark::test;

namespace {

// Only kB ends in .ACP, and deleteWhileSearchResultListed checks that the flag box is ticked once
// kB is opened, so kB serves as the flagged record.
const QString kA = QStringLiteral("01010101010.ACC");
const QString kB = QStringLiteral("02020202020.ACP");
const QString kC = QStringLiteral("03030303030.ACC");

// The bodies hold the words fillSearchState enters as terms: "red" appears in both the kA and kC
// bodies, and "yellow" in kB.
QList<StoredFile> threeRecords()
{
    return {{kA, QStringLiteral("Apples"), QStringLiteral("red")},
            {kB, QStringLiteral("Bananas"), QStringLiteral("yellow")},
            {kC, QStringLiteral("Cherries"), QStringLiteral("dark red")}};
}

// The find and search state a delete must leave alone.
void fillSearchState(MainWindowFixture& f)
{
    f.ui().firstTermBox->setText(QStringLiteral("red"));
    f.ui().secondTermBox->setText(QStringLiteral("yellow"));
    f.ui().findTermBox->setText(QStringLiteral("red"));
    f.ui().findPositionBox->setText(QStringLiteral("5"));
}

// Each box is compared with the value fillSearchState wrote, so call this only after
// fillSearchState on the same fixture.
void verifySearchStateKept(MainWindowFixture& f)
{
    QCOMPARE(f.ui().firstTermBox->text(), QStringLiteral("red"));
    QCOMPARE(f.ui().secondTermBox->text(), QStringLiteral("yellow"));
    QCOMPARE(f.ui().findTermBox->text(), QStringLiteral("red"));
    QCOMPARE(f.ui().findPositionBox->text(), QStringLiteral("5"));
}

} // namespace

void EditingTest::deleteWithNothingShown()
{
    MainWindowFixture f;
    startWith(f, threeRecords());
    // Typing into the subject box with no record opened still leaves nothing to delete; the check
    // further down shows that the refusal keeps the unsaved text.
    typeInto(f.ui().subjectBox, QStringLiteral("typed, not saved"));
    // Snapshots taken before the click, so the comparisons after it prove that nothing on disk or
    // in the list moved.
    const QStringList files = f.fileNames();
    const QStringList topics = f.ui().topicList->topics();

    clickButton(f.ui().deleteTopicButton);

    // The log holds one entry per dialog shown, so this single entry is the whole reaction to the
    // click.
    QCOMPARE(f.dialogs.log(), QStringList{QStringLiteral("Attention! | There is nothing to delete!")});
    QCOMPARE(f.fileNames(), files);
    QCOMPARE(f.ui().topicList->topics(), topics);
    QCOMPARE(f.table.count(), 3);
    QCOMPARE(f.ui().subjectBox->text(), QStringLiteral("typed, not saved"));
    QVERIFY(pointerIsDefault(f));
}

void EditingTest::deleteWhileSearchResultListed()
{
    MainWindowFixture f;
    startWith(f, threeRecords());
    QVERIFY(clickTopic(f, kB));
    fillSearchState(f);
    // The list narrowed to a search result, as the search leaves it.
    f.ui().topicList->clearTopics();
    // The list now shows only kB's line, as a search would leave it, while the table still holds
    // all three records.
    f.ui().topicList->addTopics({TopicLine(QStringLiteral("Bananas"), kB)});
    QVERIFY(f.ui().flagBox->isChecked());

    clickButton(f.ui().deleteTopicButton);

    QCOMPARE(f.dialogs.log(), QStringList());
    QCOMPARE(f.fileNames(), (QStringList{kA, kC}));
    // Although the narrowed list held only kB, it afterwards lists kA and kC, so the delete
    // relists the remaining records instead of just dropping one line.
    QCOMPARE(listedNames(f), (QStringList{kA, kC}));
    QCOMPARE(tableNames(f), (QStringList{kA, kC}));
    QCOMPARE(f.ui().recordNumberBox->text(), QString());
    QCOMPARE(f.ui().subjectBox->text(), QString());
    QCOMPARE(f.ui().bodyBox->text(), QString());
    // The flag box keeps kB's tick while the record number, subject and body boxes are emptied.
    QVERIFY(f.ui().flagBox->isChecked());
    verifySearchStateKept(f);
    QVERIFY(pointerIsDefault(f));
}

void EditingTest::deleteLastRecord()
{
    MainWindowFixture f;
    startWith(f, {{kA, QStringLiteral("Only one"), QStringLiteral("body")}});
    QVERIFY(clickTopic(f, kA));

    clickButton(f.ui().deleteTopicButton);

    // An empty log shows that deleting asks no confirmation question.
    QCOMPARE(f.dialogs.log(), QStringList());
    QCOMPARE(f.fileNames(), QStringList());
    QCOMPARE(f.ui().topicList->count(), 0);
    QCOMPARE(f.table.count(), 0);
    QCOMPARE(f.ui().recordNumberBox->text(), QString());

    // Nothing is shown any more: a second delete is refused.
    clickButton(f.ui().deleteTopicButton);
    // The log holds only this refusal because the first, successful delete logged nothing.
    QCOMPARE(f.dialogs.log(), QStringList{QStringLiteral("Attention! | There is nothing to delete!")});
}

void EditingTest::failedDeleteChangesNothing()
{
    MainWindowFixture f;
    startWith(f, threeRecords());
    QVERIFY(clickTopic(f, kB));
    fillSearchState(f);
    // Taken away behind the program's back: the delete fails.
    QVERIFY(QFile::remove(f.dataPath() + kB));
    const QStringList topics = f.ui().topicList->topics();

    clickButton(f.ui().deleteTopicButton);

    // The message carries the full native path of the missing file, as fileNotFoundMessage builds
    // it.
    QCOMPARE(f.dialogs.log(), QStringList{QStringLiteral("Attention! | ") + fileNotFoundMessage(f, kB)});
    // Table, list and fields stay as they were, so the search still finds the records.
    QCOMPARE(tableNames(f), (QStringList{kA, kB, kC}));
    QCOMPARE(f.ui().topicList->topics(), topics);
    // The boxes still show kB, so a later save or delete can still address it.
    QCOMPARE(f.ui().recordNumberBox->text(), kB);
    QCOMPARE(f.ui().subjectBox->text(), QStringLiteral("Bananas"));
    QCOMPARE(f.ui().bodyBox->text(), QStringLiteral("yellow"));
    verifySearchStateKept(f);
    QVERIFY(pointerIsDefault(f));
}

void EditingTest::clearEmptiesTheFields()
{
    MainWindowFixture f;
    startWith(f, threeRecords());
    QVERIFY(clickTopic(f, kB));
    fillSearchState(f);
    // The Or option is set so that the check after the click shows that Clear leaves the radio
    // choice alone.
    f.ui().orOption->setChecked(true);
    const QString folder = f.ui().dataFolderBox->text();
    const QStringList topics = f.ui().topicList->topics();
    const int selectedRow = f.ui().topicList->currentRow();
    const QStringList files = f.fileNames();

    clickButton(f.ui().clearButton);

    // These six boxes go empty, while the find position below goes back to "0" rather than to an
    // empty string.
    for (TextBox* box :
         std::initializer_list<TextBox*>{f.ui().bodyBox, f.ui().subjectBox, f.ui().firstTermBox,
                                         f.ui().secondTermBox, f.ui().recordNumberBox, f.ui().findTermBox})
        QCOMPARE(box->text(), QString());
    QCOMPARE(f.ui().findPositionBox->text(), QStringLiteral("0"));
    QVERIFY(!f.ui().flagBox->isChecked());
    QVERIFY(f.ui().orOption->isChecked());
    // Folder, list entries, selected row, table and files all survive: Clear touches only the
    // editing and search fields.
    QCOMPARE(f.ui().dataFolderBox->text(), folder);
    QCOMPARE(f.ui().topicList->topics(), topics);
    QCOMPARE(f.ui().topicList->currentRow(), selectedRow);
    QCOMPARE(f.ui().topicList->selectedTopic(), topics.value(selectedRow));
    QCOMPARE(f.table.count(), 3);
    QCOMPARE(f.fileNames(), files);
    QCOMPARE(f.dialogs.log(), QStringList());
}
