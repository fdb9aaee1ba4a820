// The two-term search through the real main window: "Search!" over the table and Enter
// in a search box over the record files, with the same matching rule.
#include "SearchFixture.h"

#include "base/FileListing.h"
#include "search/SearchRule.h"

#include <QFile>
#include <QPushButton>
#include <QRadioButton>

using namespace quenlark;
using namespace quenlark::test;

namespace {

// The three ways a search can be started; matching runs every data row once for each of them, so
// the button and Enter in either box must give the same result.
enum class Entry { Button, EnterInFirst, EnterInSecond };

} // namespace

// Each test slot builds its own SearchWindow, so no window, table or record file carries over from
// one test to the next.
class SearchTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void matching_data();
    void matching();
    void refusesTwoEmptyTerms();
    void noRecordFilesWhileTableHoldsRows();
    void progressFor250Records();
    void failingFileKeepsLinesListed_data();
    void failingFileKeepsLinesListed();
    void tableChangeIsSeen();
};

// Every Row below becomes three data rows, one per Entry, tagged "<row tag>, <how>"; the 16 rows
// thus give 48 cases with the same expectations for each way of starting.
void SearchTest::matching_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<bool>("andMode");
    QTest::addColumn<QStringList>("expected");

    // The rows use this value only as typed text, to show that typing it into a box counts the
    // same as leaving that box empty.
    const QString filler = blankTermFiller();
    struct Row
    {
        const char* tag;
        QString first, second;
        bool andMode;
        QStringList expected;
    };
    // The two "second term only" rows expect the same names under AND and OR because AND needs two
    // real terms; likewise the filler row expects just what "apple" alone finds.
    const QList<Row> rows = {
        {"one term, AND", QStringLiteral("apple"), QString(), true, names({1, 2})},
        {"second term only, AND", QString(), QStringLiteral("PEAR"), true, names({2, 3})},
        {"second term only, OR", QString(), QStringLiteral("PEAR"), false, names({2, 3})},
        {"two terms, AND", QStringLiteral("apple"), QStringLiteral("pear"), true, names({2})},
        {"AND over subject and body", QStringLiteral("banana"), QStringLiteral("PEAR"), true, names({2})},
        {"two terms, AND, no record holds both", QStringLiteral("pie"), QStringLiteral("green"), true, {}},
        {"two terms, OR, each listed once", QStringLiteral("apple"), QStringLiteral("green"), false,
         names({1, 2, 3})},
        {"blanks are significant", QStringLiteral(" pie"), QStringLiteral("pie "), false, names({1})},
        {"term with a double quote", QStringLiteral("\"hi\""), QStringLiteral("e \"x"), false, names({4, 5})},
        {"term with a tilde finds nothing", QStringLiteral("~hi~"), QStringLiteral("~"), false, {}},
        {"filler typed as a term is no term", filler, QStringLiteral("apple"), true, names({1, 2})},
        {"filler in both boxes", filler, filler, true, {}},
        {"é finds É", QStringLiteral("é"), QString(), false, names({6, 7})},
        {"ß finds only ß", QStringLiteral("ß"), QString(), false, names({6})},
        {"SS does not find ß", QStringLiteral("ss"), QString(), false, names({7})},
        {"a line break is no blank", QStringLiteral("and pear"), QString(), false, {}},
    };
    for (const Row& r : rows) {
        for (Entry entry : {Entry::Button, Entry::EnterInFirst, Entry::EnterInSecond}) {
            const char* how = entry == Entry::Button         ? "Search!"
                              : entry == Entry::EnterInFirst ? "Enter in Text3"
                                                             : "Enter in Text4";
            // addRow formats the tag, so a failing case names both the row and the way the search
            // was started.
            QTest::addRow("%s, %s", r.tag, how)
                << int(entry) << r.first << r.second << r.andMode << r.expected;
        }
    }
}

void SearchTest::matching()
{
    QFETCH(int, entry);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(bool, andMode);
    QFETCH(QStringList, expected);

    // A fresh window with the seven sample records; the seven progress steps checked below come
    // from these.
    SearchWindow f;
    f.startWith(sampleRecords());
    MainControls& ui = f.ui();
    (andMode ? ui.andOption : ui.orOption)->setChecked(true);
    // The spy is made before the search starts, so it records every value the bar takes, including
    // the final reset to 0.
    QSignalSpy progress(ui.progressBar, &QProgressBar::valueChanged);

    switch (Entry(entry)) {
    case Entry::Button:
        ui.firstTermBox->setText(first);
        ui.secondTermBox->setText(second);
        QTest::mouseClick(ui.searchButton, Qt::LeftButton);
        break;
    case Entry::EnterInFirst:
        // Only the box that receives Enter is filled key by key through type; the other box is set
        // directly, as the button case sets both.
        ui.secondTermBox->setText(second);
        ui.firstTermBox->setFocus();
        SearchWindow::type(ui.firstTermBox, first);
        QTest::keyClick(ui.firstTermBox, Qt::Key_Return);
        break;
    case Entry::EnterInSecond:
        ui.firstTermBox->setText(first);
        ui.secondTermBox->setFocus();
        SearchWindow::type(ui.secondTermBox, second);
        QTest::keyClick(ui.secondTermBox, Qt::Key_Return);
        break;
    }

    // No dialog of any kind may appear, not even for the row whose two boxes hold only the filler.
    QCOMPARE(f.dialogs.log(), QStringList());
    QCOMPARE(f.listedNames(), expected);
    // The search must leave both boxes as they were typed, leading and trailing blanks and filler
    // included.
    QCOMPARE(ui.firstTermBox->text(), first);
    QCOMPARE(ui.secondTermBox->text(), second);
    // One visit per record, then back to 0.
    QCOMPARE(SearchWindow::positions(progress), (QList<int>{1, 2, 3, 4, 5, 6, 7, 0}));
    // Once the search has finished the window is back to the ordinary arrow cursor.
    QCOMPARE(ui.mainWindow->cursor().shape(), Qt::ArrowCursor);
    // The listed lines show the subject with its double quotes.
    for (const QString& line : ui.topicList->topics())
        QVERIFY2(!line.contains(u'~'), qPrintable(line));
}

// With both boxes empty, the button shows one "Attention!" dialog, leaves the list as it was and
// does not move the progress bar.
void SearchTest::refusesTwoEmptyTerms()
{
    SearchWindow f;
    f.startWith(sampleRecords());
    MainControls& ui = f.ui();
    // Snapshot of the seven lines before clicking, to prove the refusal leaves the list untouched.
    const QStringList before = ui.topicList->topics();
    QCOMPARE(before.size(), 7);

    QTest::mouseClick(ui.searchButton, Qt::LeftButton);
    QCOMPARE(f.dialogs.log(),
             QStringList{QStringLiteral("Attention! | Please specify something to search for.")});
    QCOMPARE(ui.topicList->topics(), before);
    QCOMPARE(ui.progressBar->value(), 0);
}

// The table still holds seven rows but their record files are gone; the button and Enter must both
// list nothing and show no dialog.
void SearchTest::noRecordFilesWhileTableHoldsRows()
{
    SearchWindow f;
    f.startWith(sampleRecords());
    // Each sample record file must exist and be removed, so no leftover file can be found by the
    // search.
    for (const SearchWindow::Record& r : sampleRecords())
        QVERIFY(QFile::remove(f.dataPath() + r.name));
    // A file whose lines would match "apple" but whose name is not a record's; it must not be
    // listed.
    f.writeFile(QStringLiteral("notes.txt"), "\"apple\"\r\n\"apple\"\r\n");
    MainControls& ui = f.ui();
    QCOMPARE(f.table.count(), 7);

    ui.firstTermBox->setText(QStringLiteral("apple"));
    QTest::mouseClick(ui.searchButton, Qt::LeftButton);
    QCOMPARE(f.dialogs.log(), QStringList());
    QCOMPARE(ui.topicList->count(), 0);

    // Showing all again proves that the empty list checked after Enter comes from the Enter
    // search, not from the earlier button search.
    ui.showAllButton->click(); // Show all: the table still holds the rows
    QCOMPARE(ui.topicList->count(), 7);
    // End only moves the text cursor, so Return searches with "apple" still in the box.
    QTest::keyClick(ui.firstTermBox, Qt::Key_End);
    QTest::keyClick(ui.firstTermBox, Qt::Key_Return);
    QCOMPARE(f.dialogs.log(), QStringList());
    QCOMPARE(ui.topicList->count(), 0);
    QCOMPARE(ui.firstTermBox->text(), QStringLiteral("apple"));
}

// Past 200 records the bar starts again from 1, so the 250 visits report 1 to 200, then 1 to 50,
// then 0; the button and Enter must report the same sequence.
void SearchTest::progressFor250Records()
{
    QList<SearchWindow::Record> records;
    for (int i = 1; i <= 250; ++i)
        records.append(
            {SearchWindow::nameOf(i), QStringLiteral("Subject %1").arg(i), QStringLiteral("body")});
    SearchWindow f;
    f.startWith(records);
    MainControls& ui = f.ui();
    QList<int> expected;
    for (int i = 1; i <= 250; ++i)
        expected.append(i > 200 ? i - 200 : i);
    expected.append(0);

    QSignalSpy progress(ui.progressBar, &QProgressBar::valueChanged);
    ui.firstTermBox->setText(QStringLiteral("subject 25"));
    QTest::mouseClick(ui.searchButton, Qt::LeftButton);
    QCOMPARE(SearchWindow::positions(progress), expected);
    // "subject 25" matches only "Subject 25" and "Subject 250": records 251 to 259 do not exist,
    // and "Subject 125" has a 1 after the blank.
    QCOMPARE(f.listedNames(), (QStringList{SearchWindow::nameOf(25), SearchWindow::nameOf(250)}));

    // The spy is emptied so the Enter search is checked on its own against the same sequence.
    progress.clear();
    QTest::keyClick(ui.firstTermBox, Qt::Key_End);
    QTest::keyClick(ui.firstTermBox, Qt::Key_Return);
    QCOMPARE(SearchWindow::positions(progress), expected);
}

void SearchTest::failingFileKeepsLinesListed_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("20 records") << 20;
    // Files read ahead on other threads, well past the failing one, change nothing.
    QTest::newRow("400 records") << 400;
}

// A record file that cannot be read stops the Enter search with one dialog, while the lines found
// before it stay listed and the window returns to idle.
void SearchTest::failingFileKeepsLinesListed()
{
    QFETCH(int, count);
    QList<SearchWindow::Record> records;
    for (int i = 1; i <= count; ++i)
        records.append({SearchWindow::nameOf(i), QStringLiteral("apple %1").arg(i), QString()});
    SearchWindow f;
    f.startWith(records);
    MainControls& ui = f.ui();
    // A record file with one field only, put there after the start.
    const QString broken = SearchWindow::nameOf(1000);
    // Written after startWith, so this file exists only on disk and the table does not hold it.
    f.writeFile(broken, "\"apple but no body\"\r\n");
    QStringList listedBefore;
    // Collects the record files in listing order up to the broken one; every subject holds
    // "apple", so each of these is expected to be listed.
    for (const QString& name : listFiles(f.dataPath(), FilePattern::records())) {
        if (name == broken)
            break;
        listedBefore.append(name);
    }
    // Sorted before it is compared with listedNames.
    listedBefore.sort();

    ui.firstTermBox->setFocus();
    SearchWindow::type(ui.firstTermBox, QStringLiteral("apple"));
    QTest::keyClick(ui.firstTermBox, Qt::Key_Return);

    // Exactly one dialog, also with 400 records.
    QCOMPARE(f.dialogs.shown().size(), 1);
    QCOMPARE(f.dialogs.shown().at(0).title, QStringLiteral("Attention!"));
    QVERIFY2(f.dialogs.shown().at(0).text.startsWith(QStringLiteral("Error : 62 - ")),
             qPrintable(f.dialogs.shown().at(0).text));
    QCOMPARE(f.listedNames(), listedBefore);
    QCOMPARE(ui.progressBar->value(), 0);
    QCOMPARE(ui.mainWindow->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(ui.firstTermBox->text(), QStringLiteral("apple"));
}

void SearchTest::tableChangeIsSeen()
{
    // "Search!" keeps a folded copy of the table; a reload must not leave it stale.
    SearchWindow f;
    f.startWith(sampleRecords());
    MainControls& ui = f.ui();
    ui.firstTermBox->setText(QStringLiteral("kiwi"));
    QTest::mouseClick(ui.searchButton, Qt::LeftButton);
    QCOMPARE(ui.topicList->count(), 0);

    // setRow at count appends an eighth row with "KIWI" in its body; the next line overwrites row
    // 0 with "Kiwi" in its subject.
    f.table.setRow(f.table.count(), SearchWindow::nameOf(8), QStringLiteral("Fruit"),
                   QStringLiteral("a KIWI"));
    f.table.setRow(0, SearchWindow::nameOf(1), QStringLiteral("Kiwi pie"), QString());
    QTest::mouseClick(ui.searchButton, Qt::LeftButton);
    // Both changed rows must now be found, one through its subject and one through its body, with
    // letter case folded.
    QCOMPARE(f.listedNames(), names({1, 8}));
}

// QTEST_MAIN creates the application object that the main window's widgets need.
QTEST_MAIN(SearchTest)
#include "test_search.moc"
