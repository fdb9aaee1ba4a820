// The text-box model: CR LF text, selection over that text, maximum length for typing
// and pasting, selection kept visible without the focus; the topic list's sorting.
#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"

#include <QApplication>
#include <QClipboard>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace quenlark;

// Qt Test runs each private slot below as its own test case, and a slot ending in _data supplies
// the rows for the slot of the same name without that suffix.
class TestTextBoxes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void multiLineTextHasCrLf();
    void selectionCountsLineBreaksAsTwo_data();
    void selectionCountsLineBreaksAsTwo();
    void typingStopsAtMaximumLength();
    void pastingIsCutToFit();
    void programTextIsNeverCut();
    void lineBoxLimitAndSelectionWithoutFocus();
    void topicListSortsWithoutRegardToCase();
    void topicListEditsEndAsAFreshSort();
    void topicChosenOnlyForTheUser();
};

void TestTextBoxes::multiLineTextHasCrLf()
{
    MultiLineBox box;
    box.setText(QStringLiteral("Blue\r\nFast\r\n\r\nend"));
    QCOMPARE(box.text(), QStringLiteral("Blue\r\nFast\r\n\r\nend"));
    // Each CR LF counts as two units of the model length: 4 + 2 + 4 + 2 + 2 + 3 = 17, while the
    // widget's own plain text holds only a single newline per break.
    QCOMPARE(box.modelLength(), 17);
    QCOMPARE(box.toPlainText(), QStringLiteral("Blue\nFast\n\nend"));
    // A non-breaking space must come back unchanged, not turned into an ordinary space.
    box.setText(QStringLiteral("non\u00A0breaking"));
    QCOMPARE(box.text(), QStringLiteral("non\u00A0breaking"));
}

void TestTextBoxes::selectionCountsLineBreaksAsTwo_data()
{
    // Start and length are offsets into the CR LF model text, where each break takes two
    // positions.
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("selected");
    // Model text: "ab\r\ncd\r\nef"
    QTest::newRow("first line") << 0 << 2 << QStringLiteral("ab");
    QTest::newRow("second line") << 4 << 2 << QStringLiteral("cd");
    QTest::newRow("third line") << 8 << 2 << QStringLiteral("ef");
    // From position 2 to the end at 10, the selection covers both CR LF pairs;
    // QTextCursor::selectedText reports each block break as U+2029, hence the replace.
    QTest::newRow("to the end across two breaks")
        << 2 << 8 << QStringLiteral("\ncd\nef").replace(u'\n', QChar::ParagraphSeparator);
    // Positions 1 to 5 take in b, the CR LF pair at 2 and 3, and c at 4, so a selection that
    // starts before a break and ends after it spans it whole.
    QTest::newRow("across a break") << 1 << 4
                                    << QStringLiteral("b\nc").replace(u'\n', QChar::ParagraphSeparator);
}

void TestTextBoxes::selectionCountsLineBreaksAsTwo()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(QString, selected);
    MultiLineBox box;
    box.setText(QStringLiteral("ab\r\ncd\r\nef"));
    box.setSelection(start, length);
    QCOMPARE(box.textCursor().selectedText(), selected);
    // Reading the selection back must give the same model offsets, so the mapping between the two
    // counts is checked both ways.
    QCOMPARE(box.selStart(), start);
    QCOMPARE(box.selLength(), length);
}

void TestTextBoxes::typingStopsAtMaximumLength()
{
    MultiLineBox box;
    box.setMaxLength(10);
    // The box is shown and focused so that the simulated key events reach it as typing.
    box.show();
    box.setFocus();
    QTest::keyClicks(&box, QStringLiteral("abcdefgh"));
    QTest::keyClick(&box, Qt::Key_Return); // a line break counts two: 8 + 2 = 10
    // The text is already at 10 units, so all three letters are refused.
    QTest::keyClicks(&box, QStringLiteral("xyz"));
    QCOMPARE(box.text(), QStringLiteral("abcdefgh\r\n"));
    // One backspace removes the whole two-unit break, leaving 8 units and room for exactly two
    // more letters.
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClicks(&box, QStringLiteral("ij"));
    QCOMPARE(box.text(), QStringLiteral("abcdefghij"));
}

void TestTextBoxes::pastingIsCutToFit()
{
    MultiLineBox box;
    box.setMaxLength(6);
    box.setText(QStringLiteral("ab"));
    // Pasting happens at the cursor, so moving it to the end makes the expected result a plain
    // append.
    box.moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(QStringLiteral("cdefghij"));
    box.paste();
    // Only 4 of the 8 pasted characters fit within the limit of 6, so the paste is cut to "cdef"
    // rather than refused.
    QCOMPARE(box.text(), QStringLiteral("abcdef"));

    LineBox line;
    line.setMaxLength(5);
    line.setText(QStringLiteral("ab"));
    line.setCursorPosition(1);
    QApplication::clipboard()->setText(QStringLiteral("XYZW"));
    line.paste();
    // With the cursor at 1, the three characters that fit are inserted between a and b, and the W
    // is dropped.
    QCOMPARE(line.text(), QStringLiteral("aXYZb"));
}

void TestTextBoxes::programTextIsNeverCut()
{
    MultiLineBox box;
    box.setMaxLength(5);
    // Text set by the program goes past the limit unchanged; only typing and pasting are held to
    // it.
    box.setText(QStringLiteral("longer than five"));
    QCOMPARE(box.text(), QStringLiteral("longer than five"));
    LineBox line;
    line.setMaxLength(3);
    line.setText(QStringLiteral("abcdef"));
    QCOMPARE(line.text(), QStringLiteral("abcdef"));
    // Deleting from an over-long text still works.
    line.show();
    line.setFocus();
    // end(false) moves the cursor to the end without selecting, so the backspace deletes just the
    // last character.
    line.end(false);
    QTest::keyClick(&line, Qt::Key_Backspace);
    QCOMPARE(line.text(), QStringLiteral("abcde"));
}

void TestTextBoxes::lineBoxLimitAndSelectionWithoutFocus()
{
    QWidget window;
    auto* line = new LineBox(&window);
    auto* other = new LineBox(&window);
    // The second box is placed below the first so that both stay distinct widgets that can each
    // take the focus.
    other->move(0, 40);
    line->setMaxLength(4);
    window.show();
    line->setFocus();
    QTest::keyClicks(line, QStringLiteral("abcdef"));
    // Typing stops once four characters are in the line box, so e and f are dropped.
    QCOMPARE(line->text(), QStringLiteral("abcd"));
    line->setSelection(1, 2);
    other->setFocus();
    // Pending focus-change events are delivered first, so the checks see the box as it is after
    // losing the focus.
    QApplication::processEvents();
    QCOMPARE(line->selStart(), 1);
    QCOMPARE(line->selLength(), 2);
    // Still in sight, but in a paler shade than in the box with the focus, so that only
    // that box looks focused; its text stays readable on it.
    const QPalette p = line->palette();
    const QColor unfocused = p.color(QPalette::Inactive, QPalette::Highlight);
    QVERIFY(unfocused != p.color(QPalette::Active, QPalette::Highlight));
    QVERIFY(unfocused != p.color(QPalette::Inactive, QPalette::Base));
    // A higher qGray value means a lighter colour, so the unfocused highlight has to be paler than
    // the focused one.
    QVERIFY(qGray(unfocused.rgb()) > qGray(p.color(QPalette::Active, QPalette::Highlight).rgb()));
    QCOMPARE(p.color(QPalette::Inactive, QPalette::HighlightedText),
             p.color(QPalette::Active, QPalette::Text));
}

void TestTextBoxes::topicListSortsWithoutRegardToCase()
{
    TopicListBox list;
    list.addTopics({QStringLiteral("banana"), QStringLiteral("Cherry"), QStringLiteral("apple")});
    list.addTopics({QStringLiteral("Apricot"), QStringLiteral("Banana")});
    // Case is ignored first; where two entries differ only in case, Banana comes before banana
    // because B has the lower code.
    QCOMPARE(list.topics(),
             (QStringList{QStringLiteral("apple"), QStringLiteral("Apricot"), QStringLiteral("Banana"),
                          QStringLiteral("banana"), QStringLiteral("Cherry")}));
}

// Entries added in batches, taken out and put in one by one, end exactly as sorting
// all of them afresh would leave them, and the view shows the same.
void TestTextBoxes::topicListEditsEndAsAFreshSort()
{
    // A fixed seed makes every run draw the same sequence, so any failure can be repeated.
    QRandomGenerator rng(1412);
    const QStringList words{QStringLiteral("apple"),
                            QStringLiteral("Apple"),
                            QStringLiteral("\u00e9t\u00e9"),
                            QStringLiteral("\u00c9T\u00c9"),
                            QStringLiteral("stra\u00dfe"),
                            QStringLiteral("STRASSE"),
                            QStringLiteral("\"quoted\""),
                            QStringLiteral("z"),
                            QStringLiteral("\U0001F600 smile"),
                            QStringLiteral("")};
    // Each line is a word, 101 spaces, a label and a number below 40, so equal lines can occur and
    // lines may share a long common start.
    auto randomLine = [&] {
        return words[rng.bounded(int(words.size()))] + QString(101, u' ') + QStringLiteral("- Record : ") +
               QString::number(rng.bounded(40));
    };
    // The list is taken by value and a sorted copy is returned; ties under the case-insensitive
    // compare fall back to a case-sensitive one, matching the order checked above.
    auto freshSort = [](QStringList lines) {
        std::sort(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
            const int c = a.compare(b, Qt::CaseInsensitive);
            return c != 0 ? c < 0 : a < b;
        });
        return lines;
    };
    TopicListBox list;
    QStringList all;
    for (int round = 0; round < 40; ++round) {
        QStringList batch;
        // A batch may be empty, since bounded(6) can return 0.
        for (int i = rng.bounded(6); i > 0; --i)
            batch.append(randomLine());
        list.addTopics(batch);
        all += batch;
        QStringList removed, added;
        // Up to two lines are taken out, and the emptiness check keeps takeAt from being called on
        // an empty list.
        for (int i = rng.bounded(3); i > 0 && !all.isEmpty(); --i)
            removed.append(all.takeAt(rng.bounded(int(all.size()))));
        for (int i = rng.bounded(3); i > 0; --i)
            added.append(randomLine());
        all += added;
        // Every removed line was added in an earlier or the current batch, so the replacement has
        // to succeed.
        QVERIFY(list.replaceTopics(removed, added));
        QCOMPARE(list.topics(), freshSort(all));
        // The item model behind the view must hold the same number of rows and the same text in
        // each row as the topic list.
        QCOMPARE(list.model()->rowCount(), int(all.size()));
        for (int row = 0; row < list.count(); ++row)
            QCOMPARE(list.model()->data(list.model()->index(row, 0)).toString(), list.topicAt(row));
    }
    // An entry that is not there cannot be taken out: the caller fills the list again.
    QVERIFY(!list.replaceTopics({QStringLiteral("not listed")}, {}));
}

void TestTextBoxes::topicChosenOnlyForTheUser()
{
    TopicListBox list;
    list.resize(200, 200);
    // The list is resized and shown so that topicRect gives real on-screen geometry for the
    // simulated clicks.
    list.show();
    QSignalSpy chosen(&list, &TopicListBox::topicChosen);
    list.addTopics({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    list.clearTopics();
    list.addTopics({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    // Adding and clearing topics from code must not emit topicChosen.
    QCOMPARE(chosen.count(), 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.topicRect(1).center());
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(list.selectedTopic(), QStringLiteral("b"));
    // The entry is already selected when the choice is announced.
    QStringList seenAtSignal;
    // The lambda is connected after the first click, so it records only the second click and the
    // key press.
    connect(&list, &TopicListBox::topicChosen, &list, [&] { seenAtSignal << list.selectedTopic(); });
    // Clicking the selected entry again opens it again.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.topicRect(1).center());
    QCOMPARE(chosen.count(), 2);
    list.setFocus();
    // Moving the selection with the keyboard counts as a choice by the user and emits too.
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(chosen.count(), 3);
    QCOMPARE(list.selectedTopic(), QStringLiteral("c"));
    QCOMPARE(seenAtSignal, (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
}

// QTEST_MAIN supplies a main that creates the application object, which the clipboard and the
// widgets need, and runs every test slot.
QTEST_MAIN(TestTextBoxes)
#include "test_textboxes.moc"
