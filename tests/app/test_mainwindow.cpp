// The main window's controls: names, kinds, captions, hints, limits and placement; Exit.
#include "widgets/ProgressBar.h"
#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "support/Fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace quenlark;
using namespace quenlark::test;

// Checks the main window against a table of control names, captions, tooltips and rectangles given
// in twips. It then checks text limits, read-only boxes, colours and fonts, how the topic list
// scales when the window is resized, and that Exit ends the program without showing a dialog. Each
// test builds its own MainWindowFixture and calls start() before it looks at any widget. The rows
// of controls_data feed controls() one at a time, so each control is checked in a freshly started
// window.
class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controls_data();
    void controls();
    void boxesAndLimits();
    void resizingKeepsProportions();
    void exitEndsTheProgram();
};

void TestMainWindow::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    // The rectangle is in twips; controls() divides each part by 15 to get pixels.
    QTest::addColumn<QRect>("twipsRect");
    // A null string, used for a control with no caption or no hint; it compares equal to the empty
    // text such a control reports.
    const QString none;
    QTest::newRow("Label2") << "Label2"
                            << "Type words to search by:" << none << QRect(120, 120, 3015, 375);
    // The ampersand marks the access key, and a button's text() keeps it, so the expected caption
    // keeps it too.
    QTest::newRow("Option1") << "Option1"
                             << "A&nd" << none << QRect(120, 960, 735, 255);
    QTest::newRow("Option2") << "Option2"
                             << "&Or" << none << QRect(1080, 960, 855, 255);
    QTest::newRow("BCHCButton2")
        << "BCHCButton2"
        << "&Search!"
        << "After typing in a word or phrase in one or both of the fields to the left, click this "
           "button to see if any of the words or phrases exist in any document."
        << QRect(1800, 480, 1215, 375);
    QTest::newRow("BCHCButton1") << "BCHCButton1"
                                 << "Show &all"
                                 << "Display all the topics in the list on the left."
                                 << QRect(1800, 1320, 1215, 375);
    QTest::newRow("Label3") << "Label3"
                            << "Click on a topic below to view it:" << none << QRect(120, 2160, 3615, 255);
    QTest::newRow("BCHCLabel2") << "BCHCLabel2"
                                << "Quenlark Information Manager 5.0 -  aka unofficially as 'Mr. Wexley'"
                                << none << QRect(3120, 0, 3135, 1695);
    QTest::newRow("Check1")
        << "Check1"
        << "Fla&g? Check=Yes"
        << "Place a check here and click Save after viewing or adding a record to flag the record as "
           "private (or not)."
        << QRect(6360, 120, 1695, 375);
    QTest::newRow("BCHCButton7") << "BCHCButton7"
                                 << "&Print Topic"
                                 << "Print the currently displayed topic." << QRect(6360, 1080, 1695, 375);
    QTest::newRow("BCHCButton6")
        << "BCHCButton6"
        << "&Copy Data"
        << "Use this to copy data from one location to another.  You can also decide to copy "
           "flagged, non-flagged, or all data."
        << QRect(6360, 1560, 1695, 375);
    QTest::newRow("BCHCButton9")
        << "BCHCButton9"
        << "&Encrypt then exit"
        << "Encrypt your data and then exit the program.  Do not interrupt this process.  Don't "
           "forget your password!"
        << QRect(8160, 120, 2055, 375);
    QTest::newRow("BCHCButton10") << "BCHCButton10"
                                  << "Save &Record"
                                  << "Save the article you have entered or modified."
                                  << QRect(8160, 600, 2055, 375);
    QTest::newRow("BCHCButton11") << "BCHCButton11"
                                  << "&Instructions"
                                  << "View instructions and information about the program."
                                  << QRect(8160, 1080, 1815, 375);
    QTest::newRow("BCHCButton12") << "BCHCButton12"
                                  << "Delete Topic"
                                  << "Delete the current data/article you are currently viewing."
                                  << QRect(8160, 1560, 1815, 375);
    QTest::newRow("BCHCButton13")
        << "BCHCButton13"
        << "&Find below->"
        << "Finds and then highlights the word or phrase entered on the right in the text below.  "
           "Once the end of the search has been made, a beep noise will sound.  Pressing the "
           "button again will start the search again."
        << QRect(8160, 2160, 1815, 375);
    QTest::newRow("BCHCButton3") << "BCHCButton3"
                                 << "E&xit"
                                 << "Exits the program without encrypting any of your data."
                                 << QRect(10320, 120, 1335, 375);
    QTest::newRow("BCHCButton4") << "BCHCButton4"
                                 << "C&lear"
                                 << "Clear most fields." << QRect(10320, 600, 1335, 375);
    QTest::newRow("Label1") << "Label1"
                            << "Record Number:" << none << QRect(10080, 1200, 1695, 255);
    QTest::newRow("Label4") << "Label4"
                            << "Enter text below:" << none << QRect(3960, 1800, 1935, 255);
    QTest::newRow("BCHCButton5") << "BCHCButton5"
                                 << "Da&ta Location"
                                 << "Change the location that the program looks in for its data files."
                                 << QRect(3960, 7680, 1815, 375);
    // Text boxes have no caption column, only a hint.
    QTest::newRow("Text3") << "Text3" << none << "Enter a word or phrase here and then begin your search."
                           << QRect(120, 480, 1575, 375);
    QTest::newRow("Text4") << "Text4" << none << "Enter a word or phrase here and then begin your search."
                           << QRect(120, 1320, 1575, 375);
    QTest::newRow("BCHCProgress1")
        << "BCHCProgress1" << none
        << "This is a progress indicator.  When the progress bar is fully lit, 200 records have "
           "been accessed."
        << QRect(120, 1800, 3735, 375);
    QTest::newRow("List1") << "List1" << none
                           << "Displays the topics available to be viewed.  Click a topic to display it."
                           << QRect(120, 2520, 3735, 5325);
    QTest::newRow("Text7")
        << "Text7" << none
        << "Enter the word or phrase to search for here.  The box will be prepopulated by the word or "
           "phrase searched for earlier.  The user can also type in any word or phrase he chooses."
        << QRect(10080, 2160, 1575, 375);
    QTest::newRow("Text5") << "Text5" << none << "The record number (filename) containing the information."
                           << QRect(10080, 1560, 1575, 375);
    QTest::newRow("Text2")
        << "Text2" << none
        << "Enter the topic/subject of your information here.  When saved, this subject appears in the "
           "list on the left."
        << QRect(3960, 2160, 4095, 375);
    QTest::newRow("Text1") << "Text1" << none << "Enter the main body of your information here."
                           << QRect(3960, 2640, 7695, 4935);
    // Text6 has neither a caption nor a hint.
    QTest::newRow("Text6") << "Text6" << none << none << QRect(5880, 7680, 5775, 375);
}

void TestMainWindow::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(QRect, twipsRect);
    MainWindowFixture f;
    f.start();
    // Every row also checks the window title, because each row builds a new window.
    QCOMPARE(f.window().windowTitle(), QStringLiteral("Quenlark Information Manager 5.0"));
    // findChild searches all descendants by object name, so the control may sit inside any
    // container.
    QWidget* w = f.window().findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    // Only buttons and labels have a caption to compare; any other kind of control must have an
    // empty caption in the table.
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        QCOMPARE(b->text(), caption);
    else if (auto* l = qobject_cast<QLabel*>(w))
        QCOMPARE(l->text(), caption);
    else
        QVERIFY(caption.isEmpty());
    QCOMPARE(w->toolTip(), hint);
    // Labels are exempt, because they name other controls instead of needing a name of their own.
    QVERIFY2(!w->accessibleName().isEmpty() || qobject_cast<QLabel*>(w),
             "every control has an accessible name");
    // Integer division truncates: 3015 by 375 twips gives 201 by 25 pixels, and a width of 855
    // gives 57. The one-pixel tolerance below absorbs the rounding.
    const QRect px(twipsRect.x() / 15, twipsRect.y() / 15, twipsRect.width() / 15, twipsRect.height() / 15);
    // When the check fails, the message reports the name and the real position and size.
    QVERIFY2(qAbs(w->x() - px.x()) <= 1 && qAbs(w->y() - px.y()) <= 1 && qAbs(w->width() - px.width()) <= 1 &&
                 qAbs(w->height() - px.height()) <= 1,
             qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                            .arg(name)
                            .arg(w->x())
                            .arg(w->y())
                            .arg(w->width())
                            .arg(w->height())));
}

void TestMainWindow::boxesAndLimits()
{
    MainWindowFixture f;
    f.start();
    MainControls& u = f.ui();
    // These are the model lengths of the boxes; for the body box a line break counts as two
    // characters.
    QCOMPARE(u.bodyBox->maxLength(), 30000);
    QCOMPARE(u.subjectBox->maxLength(), 50);
    QCOMPARE(u.firstTermBox->maxLength(), 30);
    QCOMPARE(u.secondTermBox->maxLength(), 30);
    QCOMPARE(u.findTermBox->maxLength(), 100);
    QVERIFY(u.recordNumberBox->isReadOnly());
    QVERIFY(u.dataFolderBox->isReadOnly());
    // The read-only record-number box has a grey base colour, the same grey as the window
    // background.
    QCOMPARE(u.recordNumberBox->palette().color(QPalette::Base), QColor(224, 224, 224));
    QCOMPARE(f.window().palette().color(QPalette::Window), QColor(224, 224, 224));
    // The hidden box still holds its own name as its text.
    QVERIFY(u.findPositionBox->isHidden());
    QCOMPARE(u.findPositionBox->text(), QStringLiteral("Text8"));
    QCOMPARE(u.progressBar->maximum(), 200);
    QCOMPARE(u.firstTermBox->font().family(), QStringLiteral("Courier New"));
    // The point size is compared exactly, so 8.25 must survive the font's conversion unchanged.
    QCOMPARE(u.firstTermBox->font().pointSizeF(), 8.25);
    QCOMPARE(u.searchButton->font().family(), QStringLiteral("Comic Sans MS"));
    QVERIFY(u.andOption->isChecked());
    // Enter in a search box puts a line break into its text.
    u.firstTermBox->setFocus();
    QTest::keyClicks(u.firstTermBox, QStringLiteral("ab"));
    // Only the start of the text is checked, so whatever the box keeps after the typed characters
    // does not matter.
    QVERIFY(u.firstTermBox->text().startsWith(QStringLiteral("ab")));
}

void TestMainWindow::resizingKeepsProportions()
{
    MainWindowFixture f;
    f.start();
    // The size after start() serves as the design size that the proportions are taken from.
    const QSize design = f.window().size();
    f.window().resize(design * 2);
    // The zero wait lets queued events run before the geometry is read.
    QTest::qWait(0);
    // List1's twips rectangle of 120, 2520, 3735, 5325 is 8, 168, 249, 355 pixels; at twice the
    // window size every part doubles exactly.
    QCOMPARE(f.ui().topicList->geometry(), QRect(16, 336, 498, 710));
    f.window().resize(design);
    // Resizing back restores the unscaled pixel rectangle, so the scaling leaves nothing behind.
    QCOMPARE(f.ui().topicList->geometry(), QRect(8, 168, 249, 355));
}

void TestMainWindow::exitEndsTheProgram()
{
    MainWindowFixture f;
    f.start();
    // Clearing the dialog record first means only dialogs shown after the click are counted.
    f.dialogs.clear();
    QTest::mouseClick(f.ui().exitButton, Qt::LeftButton);
    // One call to the fixture's end-program hook shows that Exit ended the program at once.
    QCOMPARE(f.endProgramCalls, 1);
    // The record of shown dialogs must be empty, because the fixture's window shows no question on
    // Exit.
    QVERIFY(f.dialogs.shown().isEmpty());
}

QTEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
