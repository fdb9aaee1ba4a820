// The keyboard and the question boxes as a user meets them: the real Yes/No box of every
// question the program asks (Escape and the frame's close button do nothing, Enter takes
// Yes), the main window's shortcuts, no single key that deletes a record, and Escape
// leaving the secondary windows as their own buttons do.
#include "app/Startup.h"
#include "copytool/CopyWindow.h"
#include "instructions/InstructionsWindow.h"
#include "location/DataLocationWindow.h"
#include "widgets/FocusMark.h"
#include "widgets/FolderList.h"
#include "widgets/QtDialogs.h"
#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "widgets/YesNoBox.h"
#include "Named.h"
#include "support/Fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QInputDialog>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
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
    void topicListKeys_data();
    void topicListKeys();
    void accessKeys_data();
    void accessKeys();
    void altNeverTypes();
    void focusMarkAndFirstFocus_data();
    void focusMarkAndFirstFocus();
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

    // Ctrl+F: to the first search box, with the term already there selected, so that
    // typing replaces it.
    auto* firstTerm = named<MultiLineBox>(form, "Text3");
    firstTerm->setText(QStringLiteral("tulip"));
    subject->setFocus();
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), firstTerm);
    QCOMPARE(firstTerm->selStart(), 0);
    QCOMPARE(firstTerm->selLength(), 5);
    QTest::keyClicks(firstTerm, QStringLiteral("rose"));
    QCOMPARE(firstTerm->text(), QStringLiteral("rose"));
    firstTerm->setText(QString());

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

namespace {

// Three records; the list shows them as "Apple", "Banana", "Cherry".
const QStringList kRecords{QStringLiteral("09132301801.ACC"), QStringLiteral("09132301802.ACC"),
                           QStringLiteral("09132301803.ACC")};

void writeThreeRecords(MainWindowFixture& f)
{
    f.writeLocation(f.dataPath());
    f.writeRecord(kRecords[1], QStringLiteral("Banana"), QStringLiteral("yellow"));
    f.writeRecord(kRecords[0], QStringLiteral("Apple"), QStringLiteral("red"));
    f.writeRecord(kRecords[2], QStringLiteral("Cherry"), QStringLiteral("dark red"));
}

// Every captioned button, check box and option of a window.
QList<QAbstractButton*> captionedButtons(QWidget* window)
{
    QList<QAbstractButton*> found;
    for (auto* b : window->findChildren<QAbstractButton*>()) {
        if (b->window() == window && !b->text().isEmpty())
            found << b;
    }
    return found;
}

QWidget* openWindow(MainWindowFixture& f, const QString& opener, const QString& name)
{
    if (!opener.isEmpty())
        QTest::mouseClick(f.window().findChild<QPushButton*>(opener), Qt::LeftButton);
    QWidget* w = name == u"Form1" ? &f.window() : f.window().findChild<QWidget*>(name);
    if (!w || !w->isVisible() || !QTest::qWaitForWindowExposed(w))
        qFatal("window %s did not open", qPrintable(name));
    QApplication::setActiveWindow(w);
    return w;
}

} // namespace

void TestKeyboard::topicListKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    QTest::newRow("Space") << int(Qt::Key_Space) << int(Qt::NoModifier);
}

// Tabbing into the topic list and pressing Down opens the first topic, not the second;
// Enter (and Space) open the topic the list stands on, again after the boxes were
// changed, as a click on it does.
void TestKeyboard::topicListKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    MainWindowFixture f;
    writeThreeRecords(f);
    f.start();
    f.dialogs.clear();
    QWidget* form = &f.window();
    auto* topics = named<TopicListBox>(form, "List1");
    auto* showAll = named<QPushButton>(form, "BCHCButton1");
    auto* subject = named<LineBox>(form, "Text2");
    auto* number = named<LineBox>(form, "Text5");
    QApplication::setActiveWindow(form);

    showAll->setFocus(Qt::TabFocusReason);
    QTest::keyClick(showAll, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), topics);
    QCOMPARE(number->text(), QString()); // arriving opens nothing
    QTest::keyClick(topics, Qt::Key_Down);
    QCOMPARE(number->text(), kRecords[0]);
    QCOMPARE(subject->text(), QStringLiteral("Apple"));
    QTest::keyClick(topics, Qt::Key_Down);
    QCOMPARE(number->text(), kRecords[1]);

    // The key on the entry already shown opens it again.
    subject->setText(QStringLiteral("typed over"));
    QTest::keyClick(topics, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(subject->text(), QStringLiteral("Banana"));
    QCOMPARE(number->text(), kRecords[1]);

    // After a search nothing is selected: the key opens the entry the list stands on.
    QTest::mouseClick(named<QPushButton>(form, "BCHCButton1"), Qt::LeftButton);
    QVERIFY(topics->selectedTopic().isEmpty());
    topics->setFocus(Qt::TabFocusReason);
    named<LineBox>(form, "Text5")->setText(QString());
    QTest::keyClick(topics, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(number->text(), kRecords[0]);
    QVERIFY(f.dialogs.log().isEmpty());
}

void TestKeyboard::accessKeys_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("window");
    QTest::newRow("main") << QString() << "Form1";
    QTest::newRow("instructions") << "BCHCButton11"
                                  << "Form2";
    QTest::newRow("copy") << "BCHCButton6"
                          << "Form3";
    QTest::newRow("data location") << "BCHCButton5"
                                   << "Form4";
}

// Every captioned button, check box and option has an access key of its own in its
// window (Delete Topic alone has none: one chord would delete a record unasked), and
// pressing Alt with that letter reaches it.
void TestKeyboard::accessKeys()
{
    QFETCH(QString, opener);
    QFETCH(QString, window);
    MainWindowFixture f;
    writeThreeRecords(f);
    f.start();
    f.dialogs.clear();
    QWidget* w = openWindow(f, opener, window);
    QHash<QString, QString> owners;
    const QList<QAbstractButton*> buttons = captionedButtons(w);
    QVERIFY(!buttons.isEmpty());
    for (QAbstractButton* b : buttons) {
        const QKeySequence key = QKeySequence::mnemonic(b->text());
        if (b->objectName() == u"BCHCButton12" && window == u"Form1") {
            QVERIFY2(key.isEmpty(), "Delete Topic must not have an access key");
            continue;
        }
        QVERIFY2(!key.isEmpty(), qPrintable(b->text()));
        QCOMPARE(b->text().count(u'&'), 1);
        const QString letter = key.toString().toLower();
        QVERIFY2(
            !owners.contains(letter),
            qPrintable(QStringLiteral("%1 and %2 share %3").arg(owners.value(letter), b->text(), letter)));
        owners.insert(letter, b->text());
    }

    if (window != u"Form1")
        return;
    // The ones that change nothing on disk, pressed from inside a text box.
    auto* firstTerm = named<MultiLineBox>(w, "Text3");
    auto* topics = named<TopicListBox>(w, "List1");
    auto* orOption = named<QRadioButton>(w, "Option2");
    auto* flag = named<QCheckBox>(w, "Check1");
    firstTerm->setFocus();
    QTest::keyClick(firstTerm, Qt::Key_O, Qt::AltModifier);
    // An access key clicks as the mouse does (the button is seen pressed for a moment).
    QTRY_VERIFY(orOption->isChecked());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    QTRY_VERIFY(named<QRadioButton>(w, "Option1")->isChecked());
    const bool flagged = flag->isChecked();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);
    QTRY_COMPARE(flag->isChecked(), !flagged);
    topics->showSortedTopics({});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(topics->count(), 3); // Show all listed the table again
    QCOMPARE(firstTerm->text(), QString());
}

// Alt with a letter that is no access key types nothing into any box.
void TestKeyboard::altNeverTypes()
{
    MainWindowFixture f;
    writeThreeRecords(f);
    f.start();
    f.dialogs.clear();
    QWidget* form = &f.window();
    QApplication::setActiveWindow(form);
    for (const char* name : {"Text3", "Text4", "Text2", "Text1", "Text7"}) {
        auto* box = named<QWidget>(form, name);
        box->setFocus();
        for (Qt::Key k : {Qt::Key_B, Qt::Key_H, Qt::Key_J, Qt::Key_K, Qt::Key_Q, Qt::Key_U, Qt::Key_Z})
            QTest::keyClick(box, k, Qt::AltModifier);
        QTest::keyClick(box, Qt::Key_K, Qt::AltModifier | Qt::ShiftModifier);
        QCOMPARE(dynamic_cast<TextBox*>(box)->text(), QString());
        QTest::keyClicks(box, QStringLiteral("ok")); // plain typing still types
        QCOMPARE(dynamic_cast<TextBox*>(box)->text(), QStringLiteral("ok"));
    }

    // Nor into the masked password box, where a stray letter would go unseen.
    QString typed;
    std::function<void()> type = [&] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        auto* field = box ? box->findChild<QLineEdit*>() : nullptr;
        if (!field || !box->isVisible()) {
            QTimer::singleShot(5, type);
            return;
        }
        QTest::keyClick(field, Qt::Key_S);
        QTest::keyClick(field, Qt::Key_Q, Qt::AltModifier);
        QTest::keyClick(field, Qt::Key_Z, Qt::AltModifier);
        typed = field->text();
        box->reject();
    };
    QTimer::singleShot(0, type);
    QtDialogs().input(form, QStringLiteral("Password:"), QStringLiteral("Password"), Dialogs::Echo::Masked);
    QCOMPARE(typed, QStringLiteral("s"));
}

void TestKeyboard::focusMarkAndFirstFocus_data()
{
    accessKeys_data();
}

// The window opens with the focus on a sensible control (the data location window on its
// folder list), and whichever control has the focus wears a solid ring two pixels wide
// around it that stands out at least 3:1 from what is there without the focus.
void TestKeyboard::focusMarkAndFirstFocus()
{
    QFETCH(QString, opener);
    QFETCH(QString, window);
    MainWindowFixture f;
    writeThreeRecords(f);
    f.start();
    f.dialogs.clear();
    QWidget* w = openWindow(f, opener, window);
    QApplication::processEvents();
    QWidget* first = QApplication::focusWidget();
    QVERIFY(first && first->window() == w);
    if (window == u"Form4")
        QCOMPARE(first->objectName(), QStringLiteral("Dir1"));

    QList<QWidget*> focusable;
    for (QWidget* c : w->findChildren<QWidget*>()) {
        if (c->window() == w && c->isVisible() && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus) &&
            c->parentWidget() == w)
            focusable << c;
    }
    QVERIFY(focusable.size() >= 2);
    auto luminanceContrast = [](QRgb a, QRgb b) {
        auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        auto lum = [&](QRgb c) {
            return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
        };
        double la = lum(a), lb = lum(b);
        if (la < lb)
            std::swap(la, lb);
        return (la + 0.05) / (lb + 0.05);
    };
    QStringList faint;
    for (int i = 0; i < focusable.size(); ++i) {
        QWidget* c = focusable[i];
        // Without the focus anywhere in the window, so that no mark is drawn.
        c->setFocus(Qt::TabFocusReason);
        c->clearFocus();
        QVERIFY(!markedControl());
        QApplication::processEvents();
        const QImage without = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        c->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QCOMPARE(markedControl(), c);
        const QImage with = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const double dpr = with.width() / double(w->width());
        const QRect r = c->geometry();
        // Every pixel of both rows and both columns of the ring that lies inside the window
        // must stand out from what is there without the focus, except where that is a dark
        // drawn line (an arrow or a rule running into the control), which the ring crosses.
        QList<QList<QPoint>> sides(4);
        for (int d = 1; d <= kFocusMarkWidth; ++d) {
            for (int x = r.left(); x <= r.right(); ++x)
                sides[0] << QPoint(x, r.top() - d), sides[1] << QPoint(x, r.bottom() + d);
            for (int y = r.top(); y <= r.bottom(); ++y)
                sides[2] << QPoint(r.left() - d, y), sides[3] << QPoint(r.right() + d, y);
        }
        int checked = 0;
        for (const QList<QPoint>& side : sides) {
            int inside = 0, weak = 0;
            for (const QPoint& p : side) {
                if (!w->rect().contains(p))
                    continue;
                const QPoint px(int(p.x() * dpr), int(p.y() * dpr));
                if (qGray(without.pixel(px)) < 128)
                    continue;
                ++inside;
                if (luminanceContrast(with.pixel(px), without.pixel(px)) < 3.0)
                    ++weak;
            }
            if (inside == 0)
                continue;
            ++checked;
            if (weak > 0)
                faint << QStringLiteral("%1: %2 of %3 pixels of a side under 3:1")
                             .arg(c->objectName())
                             .arg(weak)
                             .arg(inside);
        }
        QVERIFY2(checked >= 4, qPrintable(c->objectName()));
    }
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestKeyboard)
#include "test_keyboard.moc"
