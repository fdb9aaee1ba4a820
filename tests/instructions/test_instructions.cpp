/*
 * Checks the instructions window that the main window's instructions button opens. Its text must
 * equal the twenty pieces joined by expectedText, and instructionsText() must return that same
 * string. InstructionsFixture stores the fixture's data path as the location, starts the main
 * window and clears the dialog log, so each test sees only dialogs raised by its own steps. open()
 * clicks the button and finds the window by the object name "Form2". The tests then show that a
 * second open reuses one window and keeps its scroll place, that exit or the frame's close only
 * hides it and gives activity back to the main window, and that the text box refuses edits but
 * allows copying.
 */
#include "instructions/InstructionsText.h"
#include "widgets/TextBoxes.h"
#include "support/Fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

using namespace quenlark;
using namespace quenlark::test;

namespace {

// The pieces of the instructions, in order, as the window must show them.
const QStringList kPieces{
    QStringLiteral(
        "This program allows a user to type in and store information for easy recall later.  The user simply "
        "enters a a topic (or subject) followed by the main body of information they want to save.  Next, "
        "when "
        "the information is saved, the newly entered topic appears in the list on the left.  "),
    QStringLiteral("To retrieve the information later, the user simply clicks the appropriate topic in the "
                   "list on the left, "
                   "or he may search for any word or phrase within any document.  During queries, the user "
                   "may search for "
                   "up to two words or phrases.  Next, matching records, containing the required words, are "
                   "displayed in "
                   "the list of topics on the left.  The user may then click on the individual topic(s) he "
                   "wishes to view.  "
                   "Matches of the first search term are highlighted."),
    QStringLiteral(
        "Your data may now be password protected.  Protect your data with this powerful new feature!"),
    QStringLiteral("The user may save, modify, or delete a record at any time.  Once retrieved, chosen "
                   "records may be printed."),
    QStringLiteral("The program is simple-to-use yet powerful enough for almost anyone!"),
    QStringLiteral("What's new in version 2.0?!!"),
    QStringLiteral("This new version now allows you to flag files as normal or private.  This is useful for "
                   "people who want "
                   "to keep data on their local PC but occasionally want to share or backup either private, "
                   "non-private, or "
                   "all data.  Version 2.0 allows a user to backup flagged, non-flagged or all data to "
                   "another folder.  This "
                   "allows a user to share data with others.  The user may also create a folder or delete "
                   "existing files in "
                   "a folder before copying begins."),
    QStringLiteral("Additionally, this new version of the program will allow you to change the location of "
                   "where the program "
                   "is reading its data from.  Now you can maintain data in various folders and switch "
                   "between them if and "
                   "when needed."),
    QStringLiteral("What's new in version 3.0?!!"),
    QStringLiteral("Now, when performing searches, you can perform an 'AND' or an 'OR' Search.  This will "
                   "help you find your "
                   "information much more quickly!"),
    QStringLiteral("What's new in 3.1?!!"),
    QStringLiteral("Now, when you are performing a search, you can simply press the Enter key after entering "
                   "search words "
                   "rather than having to click the Search button.  You now also have the ability to "
                   "password protect your "
                   "data when you exit the program."),
    QStringLiteral("What's new in 4.0?"),
    QStringLiteral("We added a new skin, new buttons, and new progress indicators to make an incredible "
                   "program even better!"),
    QStringLiteral("What's new in 4.1? "),
    QStringLiteral("Now, the first text item searched for is highlighted in the large text box on the right. "
                   " Additionally, "
                   "the Find Below button allows a user to either search for more occurrences of the search "
                   "word, or a new "
                   "word or phrase may be entered and searched for..."),
    QStringLiteral("What's new in version 5.0?"),
    QStringLiteral("In this new version all data is loaded into memory.  This allows for much faster "
                   "searching especially on a "
                   "PC where the hard drive is busy.  Those sharing a data location are much less likely to "
                   "run into file "
                   "sharing issues.  Additional defects regarding copy files were addressed as well."),
    QStringLiteral("Attention Vista Users:"),
    QStringLiteral("User Account Control (UAC) should be turned off when using this program.  To do this, "
                   "click Start, type "
                   "MSCONFIG and press Enter.  Tell Vista you want to continue when prompted.  Click the "
                   "Tools tab.  Click "
                   "the DISABLE UAC line and click the Launch Button.  Restart the PC.  You're finished!"),
};

// Builds the text the box must hold. Piece 0 is taken as it is, with no separator, and each later
// piece, the last one included, gets \r\n\r\n after it. With 20 pieces that gives 19 separators,
// and the whole text ends in a blank line.
QString expectedText()
{
    // Piece 1 runs on into piece 2; every other piece is followed by an empty line.
    QString text = kPieces[0];
    // The loop starts at 1 because piece 0 was already added above without a separator.
    for (qsizetype i = 1; i < kPieces.size(); ++i)
        text += kPieces[i] + QStringLiteral("\r\n\r\n");
    return text;
}

// Each test builds its own instance, so nothing carries over from one test to the next.
struct InstructionsFixture : MainWindowFixture
{
    // The location is written before start() so that the main window reads the fixture's own data
    // folder. The log is cleared after start() so that start-up dialogs are not counted against
    // the test.
    InstructionsFixture()
    {
        writeLocation(dataPath());
        start();
        dialogs.clear();
    }
    // Clicks the instructions button and then searches the main window's children for "Form2". The
    // result is null when there is no such child, and the tests check for that with QVERIFY.
    // Calling open() again is how the tests show that the button reuses the one window.
    QWidget* open()
    {
        QTest::mouseClick(ui().instructionsButton, Qt::LeftButton);
        return ui().mainWindow->findChild<QWidget*>(QStringLiteral("Form2"));
    }
    // Finds the text box by its object name, or returns null when the window has no such child.
    static MultiLineBox* text(QWidget* form2)
    {
        return form2->findChild<MultiLineBox*>(QStringLiteral("Text1"));
    }
    // Finds the exit button by its object name, or returns null when the window has no such child.
    static QPushButton* exitButton(QWidget* form2)
    {
        return form2->findChild<QPushButton*>(QStringLiteral("BCHCButton1"));
    }
};

} // namespace

// Each private slot is a separate test. Every test builds its own fixture, so no window or
// clipboard state is relied on between tests.
class TestInstructions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Checks the text in three ways: the piece count, the library function against the joined
    // pieces, and the box in the opened window. The last two checks pin the join of piece 0 and
    // piece 1 with no line break between them.
    void textIsThePiecesJoined()
    {
        QCOMPARE(kPieces.size(), 20);
        QCOMPARE(instructionsText(), expectedText());
        InstructionsFixture f;
        QWidget* form2 = f.open();
        QVERIFY(form2);
        QCOMPARE(InstructionsFixture::text(form2)->text(), expectedText());
        QVERIFY(expectedText().startsWith(QStringLiteral("This program allows")));
        QVERIFY(expectedText().contains(QStringLiteral("on the left.  To retrieve the information later")));
    }

    void openedTwiceShowsOneWindowAsItWasLeft()
    {
        InstructionsFixture f;
        QWidget* form2 = f.open();
        QVERIFY(form2 && form2->isWindow() && form2->isVisible());
        QCOMPARE(form2->windowTitle(), QStringLiteral("Quenlark Information Manager 5.0 Instructions"));
        // The designed 534 x 404, grown so that the text box, which the design puts against
        // the top left corner, stands clear of the skin's frame on every side.
        QCOMPARE(form2->size(), QSize(545, 417));
        QVERIFY(f.ui().mainWindow->isVisible()); // the main window stays usable beside it
        // The scroll bar is moved half way so that a reopened window can be told apart from a new
        // one, whose bar would sit at 0. Requiring maximum() > 0 makes sure the text really
        // overflows, so the later check of the scroll value means something.
        QScrollBar* scroll = InstructionsFixture::text(form2)->verticalScrollBar();
        QVERIFY(scroll->maximum() > 0);
        scroll->setValue(scroll->maximum() / 2);
        const int place = scroll->value();

        // A second click while the window is showing returns the same object and creates no second
        // "Form2" child.
        QCOMPARE(f.open(), form2);
        QCOMPARE(f.ui().mainWindow->findChildren<QWidget*>(QStringLiteral("Form2")).size(), 1);

        // Exit only hides the window. Reopening shows the same object with its scroll place and
        // text unchanged, and no dialog is logged at any point.
        QTest::mouseClick(InstructionsFixture::exitButton(form2), Qt::LeftButton);
        QVERIFY(!form2->isVisible());
        QCOMPARE(f.open(), form2);
        QVERIFY(form2->isVisible());
        QCOMPARE(f.ui().mainWindow->findChildren<QWidget*>(QStringLiteral("Form2")).size(), 1);
        QCOMPARE(scroll->value(), place);
        QCOMPARE(InstructionsFixture::text(form2)->text(), expectedText());
        QVERIFY(f.dialogs.log().isEmpty());
    }

    void exitGivesTheMainWindowTheFocus()
    {
        InstructionsFixture f;
        f.ui().subjectBox->setText(QStringLiteral("A subject"));
        f.ui().bodyBox->setText(QStringLiteral("A body"));
        QWidget* form2 = f.open();
        // QTRY_COMPARE keeps polling because window activation arrives through the event loop
        // rather than at once.
        QTRY_COMPARE(QApplication::activeWindow(), form2);
        QTest::mouseClick(InstructionsFixture::exitButton(form2), Qt::LeftButton);
        QVERIFY(form2->isHidden());
        // Once exit is clicked, activity returns to the main window, and the subject and body
        // typed before opening are still there. Opening and closing the instructions must
        // therefore not clear or reload those boxes.
        QTRY_COMPARE(QApplication::activeWindow(), f.ui().mainWindow);
        QVERIFY(f.ui().mainWindow->isVisible());
        QCOMPARE(f.ui().subjectBox->text(), QStringLiteral("A subject"));
        QCOMPARE(f.ui().bodyBox->text(), QStringLiteral("A body"));
    }

    void closingByTheFrameIsLikeExit()
    {
        InstructionsFixture f;
        QWidget* form2 = f.open();
        QTRY_COMPARE(QApplication::activeWindow(), form2);
        // close() returns true when the close is accepted. The window is then hidden, not deleted,
        // which the later open() shows by returning the same pointer.
        QVERIFY(form2->close());
        QVERIFY(form2->isHidden());
        QTRY_COMPARE(QApplication::activeWindow(), f.ui().mainWindow);
        QCOMPARE(f.open(), form2);
        QVERIFY(form2->isVisible());
    }

    void textRefusesEditsButCanBeCopied()
    {
        InstructionsFixture f;
        QWidget* form2 = f.open();
        MultiLineBox* box = InstructionsFixture::text(form2);
        QVERIFY(box->isReadOnly());
        box->setFocus();
        // Typing, Delete, Backspace and a pasted clipboard text are all sent to the read-only box.
        // The compare that follows shows that none of them changed it.
        QTest::keyClicks(box, QStringLiteral("typed"));
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClick(box, Qt::Key_Backspace);
        QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->text(), expectedText());

        // Keyboard selection and copy work in the read-only box.
        QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
        // Shift+End from the very start selects only to the end of the first line, so only the
        // start of the clipboard is checked.
        QTest::keyClick(box, Qt::Key_End, Qt::ShiftModifier);
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(
            QGuiApplication::clipboard()->text().startsWith(QStringLiteral("This program allows a user")));
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
        QString copied = QGuiApplication::clipboard()->text();
        // The passing compare shows that the clipboard holds bare \n line breaks. Each \n is
        // turned back into \r\n to match the stored text; had the copy already held \r\n, the
        // replace would yield \r\r\n and the compare would fail.
        QCOMPARE(copied.replace(u'\n', QStringLiteral("\r\n")), expectedText());
    }

    void controlsHaveAccessibleNamesAndDescriptions()
    {
        InstructionsFixture f;
        QWidget* form2 = f.open();
        MultiLineBox* box = InstructionsFixture::text(form2);
        QPushButton* exit = InstructionsFixture::exitButton(form2);
        // The exit caption carries an ampersand mnemonic, and its accessible name is the same
        // words without the ampersand. The descriptions only have to be non-empty, not match any
        // given text, while the box's font family is pinned exactly.
        QCOMPARE(exit->text(), QStringLiteral("E&xit Instructions"));
        QCOMPARE(exit->accessibleName(), QStringLiteral("Exit Instructions"));
        QVERIFY(!exit->accessibleDescription().isEmpty());
        QCOMPARE(box->accessibleName(), QStringLiteral("Instructions"));
        QVERIFY(!box->accessibleDescription().isEmpty());
        QCOMPARE(box->font().family(), QStringLiteral("Comic Sans MS"));
    }
};

// Creates the QApplication that the widgets need and runs every slot in TestInstructions. The moc
// include follows because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestInstructions)
#include "test_instructions.moc"
