// Closing the main window through its frame (or Alt+F4) with text on screen that is not
// saved: Save / Discard / Cancel, through the real window and, for the keys, the real box.
#include "widgets/QtDialogs.h"
#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "support/Fixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

using namespace quenlark;
using namespace quenlark::test;

namespace {

const QString kAskToSave = QStringLiteral(
    "Save changes? | The subject or body on screen has changes that are not saved.  Save them before the "
    "program closes?");
const QString kModify = QStringLiteral(
    "Modify existing record?! | Answer Yes to modify the existing record or No to create a new record.");
const QString kShown = QStringLiteral("09132301855.ACC");
const QByteArray kShownBytes = "\"Old ~one~\"\r\n\"old body\"\r\n";
const QString kNew = QStringLiteral("09132301855.ACC"); // the fixed clock's number

// Asks the window system to close the window, as the frame's close button and Alt+F4 do.
bool closeByFrame(QWidget* window)
{
    return window->windowHandle()->close();
}

} // namespace

class TestCloseWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void closingAsksOnlyForUnsavedText_data();
    void closingAsksOnlyForUnsavedText();
    void saveClosesOnlyWhenSaved();
    void exitStillEndsAtOnce();
    void theRealBoxIsKeyboardSafe();
};

void TestCloseWindow::closingAsksOnlyForUnsavedText_data()
{
    QTest::addColumn<bool>("showRecord"); // view the record on disk first
    QTest::addColumn<QString>("subject"); // then type these (a null text: leave the box)
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("asked");
    QTest::newRow("empty boxes") << false << QString() << QString() << false;
    QTest::newRow("a new subject") << false << QStringLiteral("typed") << QString() << true;
    QTest::newRow("a new body alone") << false << QString() << QStringLiteral("typed") << true;
    QTest::newRow("a shown record, untouched") << true << QString() << QString() << false;
    // Its tildes are shown as double quotes; only a real change counts.
    QTest::newRow("a shown record, typed back as it was")
        << true << QStringLiteral("Old \"one\"") << QStringLiteral("old body") << false;
    QTest::newRow("a shown record, subject changed")
        << true << QStringLiteral("Old one") << QString() << true;
    QTest::newRow("a shown record, body changed") << true << QString() << QStringLiteral("new body") << true;
}

// Cancel keeps the window and the text; Discard closes without writing anything.
void TestCloseWindow::closingAsksOnlyForUnsavedText()
{
    QFETCH(bool, showRecord);
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(bool, asked);
    MainWindowFixture f;
    f.writeFile(kShown, kShownBytes);
    f.writeLocation(f.dataPath());
    f.start();
    if (showRecord) {
        TopicListBox* list = f.ui().topicList;
        const QRect entry = list->topicRect(0); // the one topic, clicked near its left end
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(entry.left() + 10, entry.center().y()));
        QCOMPARE(f.ui().recordNumberBox->text(), kShown);
    }
    if (!subject.isNull())
        f.ui().subjectBox->setText(subject);
    if (!body.isNull())
        f.ui().bodyBox->setText(body);
    f.dialogs.clear();

    if (!asked) {
        QVERIFY(closeByFrame(&f.window()));
        QVERIFY(f.dialogs.log().isEmpty());
        QVERIFY(!f.window().isVisible());
        return;
    }
    const QString subjectShown = f.ui().subjectBox->text();
    const QString bodyShown = f.ui().bodyBox->text();
    f.dialogs.answerCancel();
    QVERIFY(!closeByFrame(&f.window()));
    QCOMPARE(f.dialogs.log(), QStringList{kAskToSave});
    QVERIFY(f.window().isVisible());
    QCOMPARE(f.ui().subjectBox->text(), subjectShown);
    QCOMPARE(f.ui().bodyBox->text(), bodyShown);

    f.dialogs.clear();
    f.dialogs.answerDiscard();
    QVERIFY(closeByFrame(&f.window()));
    QCOMPARE(f.dialogs.log(), QStringList{kAskToSave});
    QVERIFY(!f.window().isVisible());
    QCOMPARE(f.fileNames(), QStringList{kShown});
    QCOMPARE(f.readFile(kShown), kShownBytes);
    QCOMPARE(f.endProgramCalls, 0);
}

// Save is "Save Record": its own questions and refusals, and the window closes only once
// the text is on disk.
void TestCloseWindow::saveClosesOnlyWhenSaved()
{
    MainWindowFixture f;
    f.writeFile(QStringLiteral("01020304056.ACC"), kShownBytes);
    f.writeLocation(f.dataPath());
    f.start();
    f.dialogs.clear();

    // A body without a subject is refused by the save: the window stays, text and all.
    f.ui().bodyBox->setText(QStringLiteral("a body"));
    f.dialogs.answerSave();
    QVERIFY(!closeByFrame(&f.window()));
    QCOMPARE(f.dialogs.log(),
             (QStringList{kAskToSave, QStringLiteral("Attention! | The subject field may not "
                                                     "be left empty!")}));
    QVERIFY(f.window().isVisible());
    QCOMPARE(f.ui().bodyBox->text(), QStringLiteral("a body"));

    // With a subject the new record is written and the window closes.
    f.dialogs.clear();
    f.ui().subjectBox->setText(QStringLiteral("a subject"));
    f.dialogs.answerSave();
    QVERIFY(closeByFrame(&f.window()));
    QCOMPARE(f.dialogs.log(), QStringList{kAskToSave});
    QVERIFY(!f.window().isVisible());
    QCOMPARE(f.readFile(kNew), QByteArray("\"a subject\"\r\n\"a body\"\r\n"));

    // A shown record changed and saved in place: the question of "Save Record" comes too.
    f.window().show();
    f.dialogs.clear();
    f.ui().bodyBox->setText(QStringLiteral("a body, changed"));
    f.dialogs.answerSave();
    f.dialogs.answerYes();
    QVERIFY(closeByFrame(&f.window()));
    QCOMPARE(f.dialogs.log(), (QStringList{kAskToSave, kModify}));
    QCOMPARE(f.readFile(kNew), QByteArray("\"a subject\"\r\n\"a body, changed\"\r\n"));
    QCOMPARE(f.fileNames(), (QStringList{QStringLiteral("01020304056.ACC"), kNew}));
}

// "Exit" keeps its meaning: it ends the program at once, whatever is on screen.
void TestCloseWindow::exitStillEndsAtOnce()
{
    MainWindowFixture f;
    f.writeLocation(f.dataPath());
    f.start();
    f.dialogs.clear();
    f.ui().subjectBox->setText(QStringLiteral("typed"));
    QTest::mouseClick(f.ui().exitButton, Qt::LeftButton);
    QCOMPARE(f.endProgramCalls, 1);
    QVERIFY(f.dialogs.log().isEmpty());
    QVERIFY(f.fileNames().isEmpty());
}

// The real box: Save is the default, Escape and the box's own close button cancel, so no
// key pressed in haste drops the text.
void TestCloseWindow::theRealBoxIsKeyboardSafe()
{
    MainWindowFixture f;
    QtDialogs realDialogs;
    AppServices services{realDialogs, f.dataFolder, f.table, f.clock, f.locationFile, [] {}};
    MainWindow window(services);
    window.show();
    window.controls().subjectBox->setText(QStringLiteral("typed"));

    QStringList seen;
    bool saveIsDefault = false;
    auto answerWith = [&](const std::function<void(QMessageBox*)>& act) {
        QTimer::singleShot(0, [&, act] {
            QWidget* modal = nullptr;
            if (!QTest::qWaitFor([&] { return (modal = QApplication::activeModalWidget()) != nullptr; }))
                return;
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (!box)
                return;
            seen << box->windowTitle();
            saveIsDefault = box->defaultButton() == box->button(QMessageBox::Save);
            act(box);
            if (box->isVisible()) // never hang the test
                box->button(QMessageBox::Cancel)->click();
        });
    };

    answerWith([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    QVERIFY(!closeByFrame(&window));
    answerWith([](QMessageBox* box) { box->windowHandle()->close(); });
    QVERIFY(!closeByFrame(&window));
    QCOMPARE(seen, (QStringList{QStringLiteral("Save changes?"), QStringLiteral("Save changes?")}));
    QVERIFY(saveIsDefault);
    QVERIFY(window.isVisible());
    QVERIFY(f.fileNames().isEmpty());

    // Enter takes the default: the record is saved and the window closes.
    answerWith([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    QVERIFY(closeByFrame(&window));
    QCOMPARE(f.fileNames(), QStringList{kNew});
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(TestCloseWindow)
#include "test_closewindow.moc"
