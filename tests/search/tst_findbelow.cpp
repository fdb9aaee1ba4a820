// "Find below->" through the real main window.
#include "SearchFixture.h"

#include <QPushButton>

using namespace quenlark;
using namespace quenlark::test;

namespace {

// The one dialog text expected when a press has no term or no body; refusesEmptyTermOrBody expects
// the whole dialog log to hold only this entry.
const QString kRefusal =
    QStringLiteral("Attention! | Please make certain you have typed something to search for and that "
                   "text appears below to search through.");

// One press: the selection it leaves (0-based start, length), the find position, and
// whether it beeped.
struct Press
{
    // 0-based start of the body's selection after the press; after a beep it is whatever selection
    // the previous press left.
    int start;
    int length;
    // Expected text of the position box after the press: one past the match start (a match at 3
    // gives "4"), or "0" after a beep, so the next press starts from the top again.
    QString position;
    bool beep;
};

} // namespace

// Registered so that addColumn and QFETCH can carry a whole list of Press values in one row.
Q_DECLARE_METATYPE(QList<Press>)

class FindBelowTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void presses_data();
    void presses();
    void refusesEmptyTermOrBody_data();
    void refusesEmptyTermOrBody();
    void newTermAfterOldPosition();
};

// Each row gives a body, a term and the position box's starting text, then the expected outcome of
// each consecutive click of the button.
void FindBelowTest::presses_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("term");
    QTest::addColumn<QString>("position"); // Text8 before the first press
    QTest::addColumn<QList<Press>>("presses");

    // A beep leaves the previous selection as it was.
    QTest::newRow("abcABCabc") << "abcABCabc"
                               << "abc"
                               << "0"
                               << QList<Press>{{0, 3, "1", false},
                                               {3, 3, "4", false},
                                               {6, 3, "7", false},
                                               {6, 3, "0", true},
                                               {0, 3, "1", false}};
    // The next search starts one past the previous match's start rather than after its end, so
    // "aa" is found at 0, 1 and 2 in "aaaa"; the fourth press runs off the end and beeps.
    QTest::newRow("overlapping aaaa")
        << "aaaa"
        << "aa"
        << "0" << QList<Press>{{0, 2, "1", false}, {1, 2, "2", false}, {2, 2, "3", false}, {2, 2, "0", true}};
    // The position box starts with non-numeric text; the row expects the search to start from the
    // top, and the case-insensitive match of "ABC" lands on "abc" at 3.
    QTest::newRow("first text of the position box") << "xx abc"
                                                    << "ABC"
                                                    << "Text8" << QList<Press>{{3, 3, "4", false}};
    QTest::newRow("after Clear") << "abc abc"
                                 << "abc"
                                 << "0" << QList<Press>{{0, 3, "1", false}};
    // Position 20 lies past the 5-character body: the first press beeps with an empty selection at
    // 0 and resets to "0", so the second press finds "s" at 0.
    QTest::newRow("position past a shortened body")
        << "short"
        << "s"
        << "20" << QList<Press>{{0, 0, "0", true}, {0, 1, "1", false}};
    // A position equal to the body's length leaves nothing after it to search, so the only press
    // beeps.
    QTest::newRow("position at the end of the body") << "abc"
                                                     << "c"
                                                     << "3" << QList<Press>{{0, 0, "0", true}};
    // Viewing primed the position with a match in the subject ("my apple": 4); the body
    // is searched after that position.
    QTest::newRow("highlight primed in the subject")
        << "apple, then apple"
        << "apple"
        << "4" << QList<Press>{{12, 5, "13", false}, {12, 5, "0", true}, {0, 5, "1", false}};
    // Each "\r\n" counts as two characters: "two" starts at 3 + 2 = 5 and "TWO" at 10.
    QTest::newRow("line breaks count two") << "one\r\ntwo\r\nTWO"
                                           << "two"
                                           << "0" << QList<Press>{{5, 3, "6", false}, {10, 3, "11", false}};
    QTest::newRow("é finds É") << "café CAFÉ"
                               << "É"
                               << "0" << QList<Press>{{3, 1, "4", false}, {8, 1, "9", false}};
    // Case folding does not turn "ß" into "SS", so only the ß at 12 matches, and the second press
    // beeps.
    QTest::newRow("ß finds only ß") << "STRASSE straße"
                                    << "ß"
                                    << "0" << QList<Press>{{12, 1, "13", false}, {12, 1, "0", true}};
    // ß and the ligature each stay one character and are not expanded when case is ignored, so
    // "apple" starts at 3.
    QTest::newRow("after ß and a ligature") << "ßﬁ apple"
                                            << "APPLE"
                                            << "0" << QList<Press>{{3, 5, "4", false}};
    // The character outside the BMP takes two UTF-16 units, so "Apple" starts at 3, not 2.
    QTest::newRow("after a character outside the BMP") << QStringLiteral("\U0001D538 Apple") << "apple"
                                                       << "0" << QList<Press>{{3, 5, "4", false}};
    // Blanks are compared exactly, so the two-space term matches only at 5.
    QTest::newRow("blanks are significant") << "a b  a  b"
                                            << "a  b"
                                            << "0" << QList<Press>{{5, 4, "6", false}};
    // A negative position is treated like the top of the body.
    QTest::newRow("negative position starts at the top") << "abc"
                                                         << "b"
                                                         << "-5" << QList<Press>{{1, 1, "2", false}};
}

// After each click the test checks the selection, the position box and whether exactly one beep
// sounded; at the end no message may have been shown and the body must be unchanged.
void FindBelowTest::presses()
{
    QFETCH(QString, body);
    QFETCH(QString, term);
    QFETCH(QString, position);
    QFETCH(QList<Press>, presses);

    SearchWindow f;
    f.startWith({});
    MainControls& ui = f.ui();
    ui.bodyBox->setText(body);
    ui.findPositionBox->setText(position);
    // The term is typed with focus on the box, as a user would, rather than set directly.
    ui.findTermBox->setFocus();
    SearchWindow::type(ui.findTermBox, term);

    for (int i = 0; i < presses.size(); ++i) {
        // Beeps are counted as a difference per press so that one press's beep is not attributed
        // to the next.
        const int beepsBefore = f.dialogs.beeps();
        QTest::mouseClick(ui.findBelowButton, Qt::LeftButton);
        const Press& p = presses.at(i);
        const QString at = QStringLiteral("press %1").arg(i + 1);
        QVERIFY2(ui.bodyBox->selStart() == p.start,
                 qPrintable(at + QStringLiteral(": start %1").arg(ui.bodyBox->selStart())));
        QVERIFY2(ui.bodyBox->selLength() == p.length,
                 qPrintable(at + QStringLiteral(": length %1").arg(ui.bodyBox->selLength())));
        QCOMPARE(ui.findPositionBox->text(), p.position);
        QCOMPARE(f.dialogs.beeps() - beepsBefore, p.beep ? 1 : 0);
        // Skipped for a beep, because the selection then belongs to an earlier press, and for an
        // empty selection.
        if (p.length > 0 && !p.beep) {
            // The highlight covers exactly the match.
            const QString selected = ui.bodyBox->text().mid(p.start, p.length);
            // Both sides are upper-cased because the search ignores case; for the ß row both
            // become "SS" and still agree.
            QCOMPARE(selected.toUpper(), term.toUpper());
        }
    }
    QCOMPARE(f.dialogs.messages(), QStringList());
    QCOMPARE(ui.bodyBox->text(), body);
}

void FindBelowTest::refusesEmptyTermOrBody_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("term");
    QTest::newRow("empty term") << "some body"
                                << "";
    QTest::newRow("empty body") << ""
                                << "body";
    QTest::newRow("both empty") << ""
                                << "";
}

// A refused press must show the one refusal message and leave the position box and the selection
// untouched.
void FindBelowTest::refusesEmptyTermOrBody()
{
    QFETCH(QString, body);
    QFETCH(QString, term);

    SearchWindow f;
    f.startWith({});
    MainControls& ui = f.ui();
    ui.bodyBox->setText(body);
    ui.bodyBox->setSelection(2, 3);
    ui.findTermBox->setText(term);
    ui.findPositionBox->setText(QStringLiteral("7"));

    QTest::mouseClick(ui.findBelowButton, Qt::LeftButton);
    QCOMPARE(f.dialogs.log(), QStringList{kRefusal});
    QCOMPARE(ui.findPositionBox->text(), QStringLiteral("7"));
    // On an empty body the selection set earlier collapses to 0, 0, so that is what must remain.
    QCOMPARE(ui.bodyBox->selStart(), body.isEmpty() ? 0 : 2);
    QCOMPARE(ui.bodyBox->selLength(), body.isEmpty() ? 0 : 3);
}

// After "apple" is found at 5 the position is "6", so "pear" is sought from there and found at 11,
// not at 0.
void FindBelowTest::newTermAfterOldPosition()
{
    // The position stays when the term changes: a new term is sought after it.
    SearchWindow f;
    f.startWith({});
    MainControls& ui = f.ui();
    ui.bodyBox->setText(QStringLiteral("pear apple pear apple"));
    ui.findTermBox->setText(QStringLiteral("apple"));
    ui.findPositionBox->setText(QStringLiteral("0"));
    QTest::mouseClick(ui.findBelowButton, Qt::LeftButton);
    QCOMPARE(ui.findPositionBox->text(), QStringLiteral("6"));
    ui.findTermBox->setText(QStringLiteral("pear"));
    QTest::mouseClick(ui.findBelowButton, Qt::LeftButton);
    QCOMPARE(ui.findPositionBox->text(), QStringLiteral("12"));
    QCOMPARE(ui.bodyBox->selStart(), 11);
    QCOMPARE(ui.bodyBox->selLength(), 4);
}

QTEST_MAIN(FindBelowTest)
#include "tst_findbelow.moc"
