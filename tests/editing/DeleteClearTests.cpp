#include "EditingHelpers.h"
#include "EditingTest.h"

#include "platform/TextBoxes.h"
#include "platform/TopicListBox.h"
#include "store/TopicLine.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace quenlark;
using namespace quenlark::test;

namespace {

const QString kA = QStringLiteral("01010101010.ACC");
const QString kB = QStringLiteral("02020202020.ACP");
const QString kC = QStringLiteral("03030303030.ACC");

QList<StoredFile> threeRecords()
{
    return {{kA, QStringLiteral("Apples"), QStringLiteral("red")},
            {kB, QStringLiteral("Bananas"), QStringLiteral("yellow")},
            {kC, QStringLiteral("Cherries"), QStringLiteral("dark red")}};
}

// The find and search state a delete must leave alone.
void fillSearchState(MainWindowFixture& f)
{
    f.ui().Text3->setText(QStringLiteral("red"));
    f.ui().Text4->setText(QStringLiteral("yellow"));
    f.ui().Text7->setText(QStringLiteral("red"));
    f.ui().Text8->setText(QStringLiteral("5"));
}

void verifySearchStateKept(MainWindowFixture& f)
{
    QCOMPARE(f.ui().Text3->text(), QStringLiteral("red"));
    QCOMPARE(f.ui().Text4->text(), QStringLiteral("yellow"));
    QCOMPARE(f.ui().Text7->text(), QStringLiteral("red"));
    QCOMPARE(f.ui().Text8->text(), QStringLiteral("5"));
}

} // namespace

void EditingTest::deleteWithNothingShown()
{
    MainWindowFixture f;
    startWith(f, threeRecords());
    typeInto(f.ui().Text2, QStringLiteral("typed, not saved"));
    const QStringList files = f.fileNames();
    const QStringList topics = f.ui().List1->topics();

    clickButton(f.ui().BCHCButton12);

    QCOMPARE(f.dialogs.log(), QStringList{QStringLiteral("Attention! | There is nothing to delete!")});
    QCOMPARE(f.fileNames(), files);
    QCOMPARE(f.ui().List1->topics(), topics);
    QCOMPARE(f.table.count(), 3);
    QCOMPARE(f.ui().Text2->text(), QStringLiteral("typed, not saved"));
    QVERIFY(pointerIsDefault(f));
}

void EditingTest::deleteWhileSearchResultListed()
{
    MainWindowFixture f;
    startWith(f, threeRecords());
    QVERIFY(clickTopic(f, kB));
    fillSearchState(f);
    // The list narrowed to a search result, as the search leaves it.
    f.ui().List1->clearTopics();
    f.ui().List1->addTopics({TopicLine(QStringLiteral("Bananas"), kB)});
    QVERIFY(f.ui().Check1->isChecked());

    clickButton(f.ui().BCHCButton12);

    QCOMPARE(f.dialogs.log(), QStringList());
    QCOMPARE(f.fileNames(), (QStringList{kA, kC}));
    QCOMPARE(listedNames(f), (QStringList{kA, kC}));
    QCOMPARE(tableNames(f), (QStringList{kA, kC}));
    QCOMPARE(f.ui().Text5->text(), QString());
    QCOMPARE(f.ui().Text2->text(), QString());
    QCOMPARE(f.ui().Text1->text(), QString());
    QVERIFY(f.ui().Check1->isChecked());
    verifySearchStateKept(f);
    QVERIFY(pointerIsDefault(f));
}

void EditingTest::deleteLastRecord()
{
    MainWindowFixture f;
    startWith(f, {{kA, QStringLiteral("Only one"), QStringLiteral("body")}});
    QVERIFY(clickTopic(f, kA));

    clickButton(f.ui().BCHCButton12);

    QCOMPARE(f.dialogs.log(), QStringList());
    QCOMPARE(f.fileNames(), QStringList());
    QCOMPARE(f.ui().List1->count(), 0);
    QCOMPARE(f.table.count(), 0);
    QCOMPARE(f.ui().Text5->text(), QString());

    // Nothing is shown any more: a second delete is refused.
    clickButton(f.ui().BCHCButton12);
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
    const QStringList topics = f.ui().List1->topics();

    clickButton(f.ui().BCHCButton12);

    QCOMPARE(f.dialogs.log(), QStringList{QStringLiteral("Attention! | ") + fileNotFoundMessage(f, kB)});
    // Table, list and fields stay as they were, so the search still finds the records.
    QCOMPARE(tableNames(f), (QStringList{kA, kB, kC}));
    QCOMPARE(f.ui().List1->topics(), topics);
    QCOMPARE(f.ui().Text5->text(), kB);
    QCOMPARE(f.ui().Text2->text(), QStringLiteral("Bananas"));
    QCOMPARE(f.ui().Text1->text(), QStringLiteral("yellow"));
    verifySearchStateKept(f);
    QVERIFY(pointerIsDefault(f));
}

void EditingTest::clearEmptiesTheFields()
{
    MainWindowFixture f;
    startWith(f, threeRecords());
    QVERIFY(clickTopic(f, kB));
    fillSearchState(f);
    f.ui().Option2->setChecked(true);
    const QString folder = f.ui().Text6->text();
    const QStringList topics = f.ui().List1->topics();
    const int selectedRow = f.ui().List1->currentRow();
    const QStringList files = f.fileNames();

    clickButton(f.ui().BCHCButton4);

    for (TextBox* box : std::initializer_list<TextBox*>{f.ui().Text1, f.ui().Text2, f.ui().Text3, f.ui().Text4,
                                                          f.ui().Text5, f.ui().Text7})
        QCOMPARE(box->text(), QString());
    QCOMPARE(f.ui().Text8->text(), QStringLiteral("0"));
    QVERIFY(!f.ui().Check1->isChecked());
    QVERIFY(f.ui().Option2->isChecked());
    QCOMPARE(f.ui().Text6->text(), folder);
    QCOMPARE(f.ui().List1->topics(), topics);
    QCOMPARE(f.ui().List1->currentRow(), selectedRow);
    QCOMPARE(f.ui().List1->selectedTopic(), topics.value(selectedRow));
    QCOMPARE(f.table.count(), 3);
    QCOMPARE(f.fileNames(), files);
    QCOMPARE(f.dialogs.log(), QStringList());
}
