// Saves, deletes and changes made elsewhere, each followed by the reload of the table
// and the topic list that reads again only what changed: the result must be what a
// fresh reading of the folder gives.
#include "EditingHelpers.h"
#include "EditingTest.h"

#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "search/SearchCommands.h"
#include "store/RecordFile.h"
#include "store/RecordLoader.h"
#include "store/StoreCommands.h"
#include "text/TopicLine.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <algorithm>

using namespace quenlark;
using namespace quenlark::test;

namespace {

// The table and the list against a fresh reading of the folder, and the list left as
// a list emptied and filled again leaves it.
void verifyAsFreshReading(MainWindowFixture& f)
{
    RecordTable fresh;
    QStringList topics;
    readAllRecords(f.dataFolder, fresh, [&](const QString& line) { topics << line; });
    std::sort(topics.begin(), topics.end(),
              [](const QString& a, const QString& b) { return topicLessThan(a, b); });
    QCOMPARE(f.table.count(), fresh.count());
    for (int row = 0; row < fresh.count(); ++row) {
        QCOMPARE(f.table.fileName(row), fresh.fileName(row));
        QCOMPARE(f.table.subject(row), fresh.subject(row));
        QCOMPARE(f.table.body(row), fresh.body(row));
        QCOMPARE(f.table.searchable(row).toByteArray(), fresh.searchable(row).toByteArray());
    }
    QCOMPARE(f.ui().topicList->topics(), topics);
    QCOMPARE(f.ui().topicList->currentRow(), -1);
    QVERIFY(f.ui().topicList->selectedTopic().isEmpty());
}

} // namespace

void EditingTest::reloadAfterChangesListsWhatAFreshReadingLists()
{
    MainWindowFixture f;
    QList<StoredFile> records;
    for (int i = 0; i < 40; ++i)
        records.append({recordNumberAt(QDateTime(QDate(2020, 1, 1), QTime(0, 0)).addSecs(61 * i), u'C'),
                        QStringLiteral("Subject %1 ~q~").arg(i % 7), QStringLiteral("body %1").arg(i)});
    startWith(f, records);
    QRandomGenerator rng(14);
    for (int step = 0; step < 30; ++step) {
        const int row = rng.bounded(f.ui().topicList->count());
        const QString name = fileNameOfTopic(f.ui().topicList->topicAt(row));
        switch (step % 6) {
        case 0: // a new record
            clickButton(f.ui().clearButton);
            typeInto(f.ui().subjectBox, QStringLiteral("new %1").arg(step));
            typeInto(f.ui().bodyBox, QStringLiteral("typed"));
            f.clock.set(f.clock.now().addSecs(1));
            clickButton(f.ui().saveRecordButton);
            break;
        case 1: // the shown record with another subject, while a search result is listed
            QVERIFY(clickTopic(f, name));
            f.ui().firstTermBox->setText(QStringLiteral("subject"));
            SearchRecords(f.ctx());
            f.ui().subjectBox->setText(QStringLiteral("Changed %1").arg(step));
            f.dialogs.answerYes();
            clickButton(f.ui().saveRecordButton);
            break;
        case 2: // the flag changed
            QVERIFY(clickTopic(f, name));
            f.ui().flagBox->setChecked(!f.ui().flagBox->isChecked());
            f.dialogs.answerYes();
            clickButton(f.ui().saveRecordButton);
            break;
        case 3: // deleted
            QVERIFY(clickTopic(f, name));
            clickButton(f.ui().deleteTopicButton);
            break;
        case 4: // changed elsewhere, then the folder read again
            f.writeFile(name, "\"Elsewhere " + QByteArray::number(step) + "\"\r\n\"caf\xE9\"\r\n");
            ReloadRecords(f.ctx());
            break;
        default: // the body alone changed: the list keeps its entries
            QVERIFY(clickTopic(f, name));
            f.ui().bodyBox->setText(QStringLiteral("another body %1").arg(step));
            f.dialogs.answerYes();
            clickButton(f.ui().saveRecordButton);
            break;
        }
        QCOMPARE(f.dialogs.messages(), QStringList());
        f.dialogs.clear();
        verifyAsFreshReading(f);
        if (QTest::currentTestFailed())
            return;
    }
}
