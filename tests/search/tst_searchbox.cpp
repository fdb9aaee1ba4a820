// Enter and line breaks in the search boxes, through the real main window.
#include "SearchFixture.h"

using namespace quenlark;
using namespace quenlark::test;

class SearchBoxTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void enterKey_data();
    void enterKey();
    void enterInAFullBox();
    void enterKeepsASelection();
};

// Each row types a term into the first box, places the caret, then presses Enter or pastes text,
// and checks the box, the caret, the listed records and any message.
void SearchBoxTest::enterKey_data()
{
    QTest::addColumn<QString>("typed");  // typed into Text3
    QTest::addColumn<int>("caret");      // where the caret is put before Enter
    QTest::addColumn<QString>("pasted"); // then inserted as a paste (instead of Enter when set)
    QTest::addColumn<QString>("second"); // Text4
    QTest::addColumn<QString>("term");   // Text3 afterwards
    QTest::addColumn<int>("caretAfter");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("messages");

    const QStringList none;
    const QStringList refusal{QStringLiteral("Please specify something to search for.")};
    // Enter inserts nothing and keeps the caret where it was, yet runs a search.
    QTest::newRow("at the end") << "apple" << 5 << QString() << QString() << "apple" << 5 << names({1, 2})
                                << none;
    QTest::newRow("in the middle") << "apple" << 2 << QString() << QString() << "apple" << 2 << names({1, 2})
                                   << none;
    QTest::newRow("at the start") << "green" << 0 << QString() << QString() << "green" << 0 << names({3})
                                  << none;
    // With both boxes empty the search is refused with a message, and the topic list and progress
    // bar stay unchanged.
    QTest::newRow("in an empty box, other box empty")
        << "" << 0 << QString() << QString() << "" << 0 << QStringList() << refusal;
    // An empty first box is not refused when the second box has a term; that term alone decides
    // the result.
    QTest::newRow("in an empty box, other box filled") << "" << 0 << QString() << "green"
                                                       << "" << 0 << names({3}) << none;
    // Line breaks in pasted text are dropped, the caret ends after the remaining text, and the
    // several breaks still trigger only one search.
    QTest::newRow("pasted text with several line breaks")
        << "" << 0 << QStringLiteral("ap\nple\n") << QString() << "apple" << 5 << names({1, 2}) << none;
    // A paste of nothing but line breaks leaves the term and caret as they were but still
    // searches.
    QTest::newRow("pasted inside a term")
        << "pe" << 1 << QStringLiteral("\n\n") << QString() << "pe" << 1 << names({2, 3}) << none;
}

void SearchBoxTest::enterKey()
{
    QFETCH(QString, typed);
    QFETCH(int, caret);
    QFETCH(QString, pasted);
    QFETCH(QString, second);
    QFETCH(QString, term);
    QFETCH(int, caretAfter);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, messages);

    SearchWindow f;
    f.startWith(sampleRecords());
    MainControls& ui = f.ui();
    ui.secondTermBox->setText(second);
    ui.firstTermBox->setFocus();
    SearchWindow::type(ui.firstTermBox, typed);
    // Moves the caret to the given place with nothing selected.
    ui.firstTermBox->setSelection(caret, 0);
    const QStringList before = ui.topicList->topics();
    // The spy records every value the progress bar takes, so a search over the records shows as a
    // run of steps ending at 0.
    QSignalSpy progress(ui.progressBar, &QProgressBar::valueChanged);

    if (pasted.isEmpty())
        QTest::keyClick(ui.firstTermBox, Qt::Key_Return);
    else
        ui.firstTermBox->insertPlainText(pasted);

    QCOMPARE(ui.firstTermBox->text(), term);
    QCOMPARE(ui.firstTermBox->selStart(), caretAfter);
    QCOMPARE(ui.firstTermBox->selLength(), 0);
    QCOMPARE(f.dialogs.messages(), messages);
    if (messages.isEmpty()) {
        QCOMPARE(f.listedNames(), expected);
        // Exactly one search ran: one pass over the seven records.
        QCOMPARE(SearchWindow::positions(progress), (QList<int>{1, 2, 3, 4, 5, 6, 7, 0}));
    } else {
        // On refusal the topic list is compared with its state before the press, and the bar never
        // moved.
        QCOMPARE(ui.topicList->topics(), before);
        QCOMPARE(SearchWindow::positions(progress), QList<int>());
    }
    QCOMPARE(ui.progressBar->value(), 0);

    // Typing on after the search only types: no search, no message.
    f.dialogs.clear();
    progress.clear();
    QTest::keyClick(ui.firstTermBox, Qt::Key_Z);
    QCOMPARE(f.dialogs.log(), QStringList());
    QCOMPARE(SearchWindow::positions(progress), QList<int>());
    // The "z" lands at the caret position kept after Enter, which shows that Enter did not move
    // it.
    QCOMPARE(ui.firstTermBox->text(), term.left(caretAfter) + u'z' + term.mid(caretAfter));
}

// The box keeps only 30 characters, so the extra "xyz" is dropped; Enter must still search, list
// only record 8, and leave the caret at 30.
void SearchBoxTest::enterInAFullBox()
{
    // Its length limit would refuse the line break, but Enter searches all the same.
    QList<SearchWindow::Record> records = sampleRecords();
    // A record whose body contains the long term is added so that the search has exactly one
    // match.
    records.append({SearchWindow::nameOf(8), QStringLiteral("Fox"),
                    QStringLiteral("The quick brown fox jumps over the dog")});
    SearchWindow f;
    f.startWith(records);
    MainControls& ui = f.ui();
    ui.firstTermBox->setFocus();
    const QString term = QStringLiteral("the quick brown fox jumps over");
    QCOMPARE(term.size(), 30);
    SearchWindow::type(ui.firstTermBox, term + QStringLiteral("xyz"));
    QCOMPARE(ui.firstTermBox->text(), term);
    QTest::keyClick(ui.firstTermBox, Qt::Key_Return);
    QCOMPARE(ui.firstTermBox->text(), term);
    QCOMPARE(f.dialogs.log(), QStringList());
    QCOMPARE(f.listedNames(), names({8}));
    QCOMPARE(ui.firstTermBox->selStart(), 30);
}

// Keypad Enter also searches, and the selection 1, 3 in "green" survives untouched.
void SearchBoxTest::enterKeepsASelection()
{
    // Enter searches; it does not replace the selected part of the term.
    SearchWindow f;
    f.startWith(sampleRecords());
    MainControls& ui = f.ui();
    ui.secondTermBox->setFocus();
    SearchWindow::type(ui.secondTermBox, QStringLiteral("green"));
    ui.secondTermBox->setSelection(1, 3);
    QTest::keyClick(ui.secondTermBox, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(ui.secondTermBox->text(), QStringLiteral("green"));
    QCOMPARE(ui.secondTermBox->selStart(), 1);
    QCOMPARE(ui.secondTermBox->selLength(), 3);
    QCOMPARE(f.listedNames(), names({3}));
}

QTEST_MAIN(SearchBoxTest)
#include "tst_searchbox.moc"
