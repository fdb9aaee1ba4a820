// The keyboard and the question boxes as a user meets them: the real Yes/No box of every
// question the program asks (Escape and the frame's close button do nothing, Enter takes
// Yes), the main window's shortcuts, no single key that deletes a record, and Escape
// leaving the secondary windows as their own buttons do.
#include "app/Startup.h"
#include "copytool/CopyWindow.h"
#include "instructions/InstructionsWindow.h"
#include "location/DataLocationWindow.h"
#include "platform/FolderList.h"
#include "platform/QtDialogs.h"
#include "platform/TextBoxes.h"
#include "platform/TopicListBox.h"
#include "platform/YesNoBox.h"
#include "Named.h"
#include "support/Fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

using namespace quenlark;
using namespace quenlark::test;

namespace {

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Waits for the Yes/No box, checks what it shows, tries to leave it by Escape and by the
// window frame's close button (both must leave it open), then presses Enter.
struct BoxAnswerer
{
    QString title, text;
    bool seen = false, stayedOpen = false, defaultIsYes = false;
    QString shownTitle, shownText;

    void arm()
    {
        QTimer::singleShot(0, [this] { poll(); });
    }
    void poll()
    {
        auto* box = qobject_cast<YesNoBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            QTimer::singleShot(5, [this] { poll(); });
            return;
        }
        seen = true;
        shownTitle = box->windowTitle();
        shownText = box->text();
        defaultIsYes = box->defaultButton() == box->button(QMessageBox::Yes);
        QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : box;
        QTest::keyClick(focus, Qt::Key_Escape);
        const bool afterEscape = box->isVisible();
        // As the window frame's close button asks: through the window system.
        box->windowHandle()->close();
        stayedOpen = afterEscape && box->isVisible();
        focus = QApplication::focusWidget() ? QApplication::focusWidget() : box;
        QTest::keyClick(focus, Qt::Key_Return);
        if (box->isVisible()) // never hang the test
            box->button(QMessageBox::No)->click();
    }
};

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void yesNoQuestions_data();
    void yesNoQuestions();
    void shortcuts();
    void noSingleKeyDeletes();
    void escapeLeavesSecondaryWindows_data();
    void escapeLeavesSecondaryWindows();
};

void TestKeyboard::yesNoQuestions_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::newRow("save a shown record")
        << "save"
        << "Modify existing record?!"
        << "Answer Yes to modify the existing record or No to create a new record.";
    QTest::newRow("clear the copy destination")
        << "copy"
        << "Are you absolutely sure?"
        << "**WARNING** - You will be deleting all files in %1 before you "
           "start copying files.  Are you sure?";
}

// Every Yes/No question of the program, asked through the real box by the real command.
void TestKeyboard::yesNoQuestions()
{
    QFETCH(QString, question);
    QFETCH(QString, title);
    QFETCH(QString, text);
    MainWindowFixture f;
    QtDialogs realDialogs;
    AppServices services{realDialogs, f.dataFolder, f.table, f.clock, f.locationFile, [] {}};
    MainWindow window(services);
    window.show();
    QWidget* form = &window;
    const QString record = QStringLiteral("09132301855.ACC");
    f.writeRecord(record, QStringLiteral("Old"), QStringLiteral("old body"));
    BoxAnswerer answerer;

    if (question == u"save") {
        named<LineBox>(form, "Text5")->setText(record);
        named<LineBox>(form, "Text2")->setText(QStringLiteral("New"));
        named<MultiLineBox>(form, "Text1")->setText(QStringLiteral("new body"));
        answerer.arm();
        QTest::mouseClick(named<QPushButton>(form, "BCHCButton10"), Qt::LeftButton);
        // Yes: the shown record is rewritten in place, no second record is made.
        QCOMPARE(f.fileNames(), QStringList{record});
        QCOMPARE(f.readFile(record), QByteArray("\"New\"\r\n\"new body\"\r\n"));
    } else {
        const QString from = f.makeFolder(QStringLiteral("from"));
        const QString to = f.makeFolder(QStringLiteral("to"));
        QFile::copy(f.dataPath() + record, from + record);
        QFile(to + QStringLiteral("09132301899.ACP")).open(QIODevice::WriteOnly);
        QTest::mouseClick(named<QPushButton>(form, "BCHCButton6"), Qt::LeftButton);
        auto* copy = window.findChild<CopyWindow*>(QStringLiteral("Form3"));
        QVERIFY(copy);
        named<FolderList>(copy, "Dir1")->setPath(from);
        QTest::mouseClick(named<QPushButton>(copy, "BCHCButton2"), Qt::LeftButton);
        named<FolderList>(copy, "Dir1")->setPath(to);
        QTest::mouseClick(named<QPushButton>(copy, "BCHCButton3"), Qt::LeftButton);
        named<QCheckBox>(copy, "Check1")->setChecked(true);
        named<QCheckBox>(copy, "Check2")->setChecked(true);
        named<QCheckBox>(copy, "Check3")->setChecked(true);
        text = text.arg(named<LineBox>(copy, "Text2")->text());
        answerer.arm();
        // After the question the copy reports "Backup complete!" in a box of its own.
        QTimer::singleShot(0, [] {
            static std::function<void()> again;
            again = [] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (box && !qobject_cast<YesNoBox*>(box) && box->isVisible())
                    box->accept();
                else
                    QTimer::singleShot(5, again);
            };
            again();
        });
        QTest::mouseClick(named<QPushButton>(copy, "BCHCButton1"), Qt::LeftButton);
        // Yes: the destination's records were removed, then the record copied.
        QCOMPARE(filesIn(to), QStringList{record});
    }
    QVERIFY(answerer.seen);
    QCOMPARE(answerer.shownTitle, title);
    QCOMPARE(answerer.shownText, text);
    QVERIFY2(answerer.stayedOpen, "Escape or the close button left the box");
    QVERIFY(answerer.defaultIsYes);
}

void TestKeyboard::shortcuts()
{
    MainWindowFixture f;
    f.writeLocation(f.dataPath());
    f.writeRecord(QStringLiteral("09132301855.ACC"), QStringLiteral("Garden"),
                  QStringLiteral("roses, more roses"));
    f.start();
    f.dialogs.clear();
    QWidget* form = &f.window();
    auto* body = named<MultiLineBox>(form, "Text1");
    auto* subject = named<LineBox>(form, "Text2");
    auto* findTerm = named<LineBox>(form, "Text7");
    QApplication::setActiveWindow(form);

    // Ctrl+F: to the first search box.
    subject->setFocus();
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), named<MultiLineBox>(form, "Text3"));

    // Ctrl+S: Save Record (a new record, with no record number shown).
    subject->setText(QStringLiteral("Kitchen"));
    body->setText(QStringLiteral("pots"));
    QTest::keyClick(body, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(f.fileNames().size(), 2);
    QCOMPARE(body->text(), QStringLiteral("pots")); // nothing typed into the box

    // F3: Find below, from the find box.
    body->setText(QStringLiteral("roses, more roses"));
    findTerm->setText(QStringLiteral("roses"));
    QTest::keyClick(findTerm, Qt::Key_F3);
    QCOMPARE(body->selStart(), 0);
    QCOMPARE(body->selLength(), 5);

    // Ctrl+P: Print Topic, with the shown record.
    QStringList printed;
    f.services.printLines = [&printed](const QStringList& lines) { printed = lines; };
    QTest::keyClick(body, Qt::Key_P, Qt::ControlModifier);
    QVERIFY(!printed.isEmpty());
    QVERIFY(printed.join(u'\n').contains(QStringLiteral("roses, more roses")));
}

// No key alone deletes a record: Delete and Backspace in the topic list, on the Delete
// Topic button's neighbours and in the window leave every record file.
void TestKeyboard::noSingleKeyDeletes()
{
    MainWindowFixture f;
    f.writeLocation(f.dataPath());
    f.writeRecord(QStringLiteral("09132301855.ACC"), QStringLiteral("Garden"), QStringLiteral("roses"));
    f.start();
    f.dialogs.clear();
    QWidget* form = &f.window();
    auto* topics = named<TopicListBox>(form, "List1");
    QApplication::setActiveWindow(form);
    topics->setCurrentRow(0);
    const QStringList before = f.fileNames();
    for (QWidget* target : std::initializer_list<QWidget*>{topics, named<LineBox>(form, "Text5"),
                                                           named<QPushButton>(form, "BCHCButton10"), form}) {
        for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_D, Qt::Key_F8}) {
            QTest::keyClick(target, key);
            QTest::keyClick(target, key, Qt::AltModifier);
        }
    }
    QCOMPARE(f.fileNames(), before);
    QCOMPARE(topics->count(), 1);
}

void TestKeyboard::escapeLeavesSecondaryWindows_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("window");
    QTest::newRow("data location") << "BCHCButton5"
                                   << "Form4";
    QTest::newRow("copy") << "BCHCButton6"
                          << "Form3";
    QTest::newRow("instructions") << "BCHCButton11"
                                  << "Form2";
}

void TestKeyboard::escapeLeavesSecondaryWindows()
{
    QFETCH(QString, opener);
    QFETCH(QString, window);
    MainWindowFixture f;
    f.writeLocation(f.dataPath());
    f.start();
    f.dialogs.clear();
    QTest::mouseClick(f.window().findChild<QPushButton*>(opener), Qt::LeftButton);
    auto* w = f.window().findChild<QWidget*>(window);
    QVERIFY(w && w->isVisible());
    QApplication::setActiveWindow(w);
    QWidget* focus = w->focusWidget() ? w->focusWidget() : w;
    QTest::keyClick(focus, Qt::Key_Escape);
    QVERIFY(!w->isVisible());
    QVERIFY(f.window().isVisible());
    QVERIFY(f.dialogs.log().isEmpty());
}

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
