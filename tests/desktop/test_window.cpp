// The window's life on a desktop: its place and size remembered per user and restored
// onto a screen that is there, its icon carried inside the program, and the windows kept
// painted during long work without any input being handled meanwhile.
#include "copytool/CopyWindow.h"
#include "widgets/BusyPointer.h"
#include "widgets/FocusMark.h"
#include "widgets/QtDialogs.h"
#include "widgets/FolderList.h"
#include "base/KeepAlive.h"
#include "widgets/ProgressBar.h"
#include "widgets/Skin.h"
#include "widgets/TextBoxes.h"
#include "widgets/WindowPlace.h"
#include "Named.h"
#include "support/Fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

using namespace quenlark;
using namespace quenlark::test;

namespace {

// Counts the paints a widget gets while long work runs (a busy scope is open).
class PaintsWhileBusy : public QObject
{
public:
    explicit PaintsWhileBusy(
        QWidget* w, std::function<bool()> halfWay = [] { return true; })
        : m_halfWay(std::move(halfWay))
    {
        w->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && KeepAliveScope::depth() > 0 && m_halfWay())
            ++paints;
        return false;
    }
    int paints = 0;

private:
    std::function<bool()> m_halfWay;
};

QByteArray record(int i)
{
    return "\"Subject " + QByteArray::number(i) + "\"\r\n\"Body of record " + QByteArray::number(i) +
           "\"\r\n";
}

QString recordName(int i)
{
    return QStringLiteral("0913%1.ACC").arg(i, 7, 10, QLatin1Char('0'));
}

} // namespace

class TestWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // Every step of long work may paint, so that the checks do not depend on speed.
        setKeepAliveInterval(0);
    }
    void placeOnScreens_data();
    void placeOnScreens();
    void placeRememberedBesideTheLocationFile();
    void iconAndSkinCarriedInside();
    void paintsDuringLongWork_data();
    void paintsDuringLongWork();
    void noCommandRunsInsideLongWork();
    void secondaryWindowsOpenOverTheMainWindow_data();
    void secondaryWindowsOpenOverTheMainWindow();
    void smallestSizeShowsEveryCaption_data();
    void smallestSizeShowsEveryCaption();
    void fontsGrowWithTheWindow();
    void passwordBoxWideEnoughForItsTitle();
};

void TestWindow::placeOnScreens_data()
{
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QRect>("expected");
    // Two screens side by side; the primary one on the left.
    QTest::newRow("on the primary screen") << QRect(100, 80, 780, 540) << QRect(100, 80, 780, 540);
    QTest::newRow("on the second screen") << QRect(2000, 100, 780, 540) << QRect(2000, 100, 780, 540);
    QTest::newRow("title bar still graspable at the right edge")
        << QRect(1820, 50, 780, 540) << QRect(1820, 50, 780, 540);
    QTest::newRow("a screen that is gone") << QRect(4000, 100, 780, 540) << QRect(570, 246, 780, 540);
    QTest::newRow("above every screen") << QRect(100, -600, 780, 540) << QRect(570, 246, 780, 540);
    QTest::newRow("larger than the screen there is")
        << QRect(-3000, 0, 3000, 2000) << QRect(0, 0, 1920, 1032);
}

void TestWindow::placeOnScreens()
{
    QFETCH(QRect, saved);
    QFETCH(QRect, expected);
    const QRect primary(0, 0, 1920, 1032), second(1920, 0, 1280, 1024);
    QCOMPARE(quenlark::placeOnScreens(saved, {primary, second}, primary), expected);
}

void TestWindow::placeRememberedBesideTheLocationFile()
{
    QFile::remove(windowPlaceFilePath());
    QCOMPARE(QFileInfo(windowPlaceFilePath()).absolutePath(),
             QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect place(screen.left() + 40, screen.top() + 30, 700, 500);
    {
        QWidget window;
        rememberWindowPlace(&window, QStringLiteral("Form1"));
        window.show();
        window.setGeometry(place);
        window.hide(); // remembered when hidden (and when the program ends)
    }
    QCOMPARE(QSettings(windowPlaceFilePath(), QSettings::IniFormat)
                 .value(QStringLiteral("Form1/geometry"))
                 .toRect(),
             place);
    {
        QWidget window;
        rememberWindowPlace(&window, QStringLiteral("Form1"));
        QCOMPARE(window.geometry(), place);
    }
    // A place on a screen that is gone comes back onto the screen there is.
    {
        QSettings settings(windowPlaceFilePath(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Form1/geometry"), QRect(screen.right() + 5000, 10, 300, 200));
    }
    QWidget window;
    rememberWindowPlace(&window, QStringLiteral("Form1"));
    QVERIFY(screen.contains(window.geometry()));
    QCOMPARE(window.size(), QSize(300, 200));
    QFile::remove(windowPlaceFilePath());
}

void TestWindow::iconAndSkinCarriedInside()
{
    const QIcon icon = programIcon();
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)), qPrintable(QString::number(size)));
        QVERIFY(!icon.pixmap(size).isNull());
    }
    // Run from the build folder with no picture beside the program: the skin is the
    // program's own.
    if (!QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/newmetal.gif")))
        QVERIFY2(skinPicturePath().startsWith(u':'), qPrintable(skinPicturePath()));
    QVERIFY(!QPixmap(skinPicturePath()).isNull());
}

void TestWindow::paintsDuringLongWork_data()
{
    QTest::addColumn<QString>("work");
    QTest::newRow("encrypt then exit") << "encrypt";
    QTest::newRow("decrypt at start") << "decrypt";
    QTest::newRow("copy") << "copy";
}

void TestWindow::paintsDuringLongWork()
{
    QFETCH(QString, work);
    MainWindowFixture f;
    f.writeLocation(f.dataPath());
    for (int i = 0; i < 40; ++i)
        f.writeFile(recordName(i), record(i));
    if (work == u"decrypt") {
        f.start();
        f.dialogs.answerInput(QStringLiteral("pw"));
        f.dialogs.answerInput(QStringLiteral("pw"));
        QTest::mouseClick(named<QPushButton>(&f.window(), "BCHCButton9"), Qt::LeftButton);
        QCOMPARE(f.dialogs.pendingAnswers(), 0);
        QVERIFY(!QFileInfo::exists(f.dataPath() + recordName(0)));
        // A second start over the encrypted folder restores it.
        f.dialogs.clear();
        f.dialogs.answerInput(QStringLiteral("pw"));
        // The splash window is what shows while the records are restored: it must be
        // painted while some records are restored and others still encrypted.
        const QString folder = f.dataPath();
        std::unique_ptr<PaintsWhileBusy> counter;
        f.dialogs.onShow = [&](const ScriptedDialogs::Shown&) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->objectName() == u"Form5" && !counter)
                    counter = std::make_unique<PaintsWhileBusy>(w, [folder] {
                        const QStringList names = QDir(folder).entryList(QDir::Files);
                        const auto encrypted =
                            std::count_if(names.cbegin(), names.cend(),
                                          [](const QString& n) { return n.contains(QStringLiteral(".E")); });
                        return encrypted > 0 && encrypted < names.size();
                    });
            }
        };
        f.start();
        QVERIFY(QFileInfo::exists(f.dataPath() + recordName(39)));
        QVERIFY(counter);
        QVERIFY2(counter->paints > 0, "the splash window was not painted while the records were restored");
        return;
    }
    f.start();
    f.dialogs.clear();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
    PaintsWhileBusy bar(named<ProgressBar>(&f.window(), "BCHCProgress1"));
    if (work == u"encrypt") {
        f.dialogs.answerInput(QStringLiteral("pw"));
        f.dialogs.answerInput(QStringLiteral("pw"));
        QTest::mouseClick(named<QPushButton>(&f.window(), "BCHCButton9"), Qt::LeftButton);
        QCOMPARE(f.endProgramCalls, 1);
        QVERIFY2(bar.paints > 0, "the progress bar was not painted while the records were encrypted");
        QCOMPARE(named<ProgressBar>(&f.window(), "BCHCProgress1")->value(),
                 40); // the positions the records set
    } else {
        const QString to = f.makeFolder(QStringLiteral("to"));
        QTest::mouseClick(named<QPushButton>(&f.window(), "BCHCButton6"), Qt::LeftButton);
        auto* copy = f.window().findChild<CopyWindow*>(QStringLiteral("Form3"));
        QVERIFY(copy);
        QVERIFY(QTest::qWaitForWindowExposed(copy));
        PaintsWhileBusy copyWindow(copy);
        named<QCheckBox>(copy, "Check1")->setChecked(false);
        named<FolderList>(copy, "Dir1")->setPath(f.dataPath());
        QTest::mouseClick(named<QPushButton>(copy, "BCHCButton2"), Qt::LeftButton);
        named<FolderList>(copy, "Dir1")->setPath(to);
        QTest::mouseClick(named<QPushButton>(copy, "BCHCButton3"), Qt::LeftButton);
        named<QCheckBox>(copy, "Check2")->setChecked(true);
        named<QCheckBox>(copy, "Check3")->setChecked(true);
        QTest::mouseClick(named<QPushButton>(copy, "BCHCButton1"), Qt::LeftButton);
        QCOMPARE(QDir(to).entryList(QDir::Files).size(), 40);
        QVERIFY2(copyWindow.paints > 0, "the copy window was not painted while the records were copied");
    }
}

// A click that arrives while long work runs (an accessibility action, a queued call) is
// handled only after the work: no command starts inside another.
void TestWindow::noCommandRunsInsideLongWork()
{
    MainWindowFixture f;
    f.writeLocation(f.dataPath());
    for (int i = 0; i < 20; ++i)
        f.writeFile(recordName(i), record(i));
    f.start();
    f.dialogs.clear();
    QVERIFY(QTest::qWaitForWindowExposed(&f.window()));
    int clicksInsideWork = 0, clicks = 0;
    connect(named<QPushButton>(&f.window(), "BCHCButton4"), &QPushButton::clicked, this, [&] {
        ++clicks;
        if (KeepAliveScope::depth() > 0)
            ++clicksInsideWork;
    });
    // Queued as the work begins: the first record read posts the click.
    bool posted = false;
    PaintsWhileBusy bar(named<ProgressBar>(&f.window(), "BCHCProgress1"));
    connect(named<ProgressBar>(&f.window(), "BCHCProgress1"), &ProgressBar::valueChanged, this, [&] {
        if (!posted) {
            posted = true;
            QMetaObject::invokeMethod(named<QPushButton>(&f.window(), "BCHCButton4"), "click",
                                      Qt::QueuedConnection);
        }
    });
    QTest::mouseClick(named<QPushButton>(&f.window(), "BCHCButton1"),
                      Qt::LeftButton); // Show all reads every record
    QVERIFY(posted);
    QVERIFY(bar.paints > 0);
    QCOMPARE(clicksInsideWork, 0);
    QCoreApplication::processEvents();
    QCOMPARE(clicks, 1);
}

namespace {

QWidget* openFrom(MainWindowFixture& f, const char* opener, const char* name)
{
    QTest::mouseClick(named<QPushButton>(&f.window(), opener), Qt::LeftButton);
    auto* w = f.window().findChild<QWidget*>(QLatin1String(name));
    if (!w || !w->isVisible())
        qFatal("%s did not open", name);
    return w;
}

// Controls that take the focus and whose focus mark stands outside the skin's frame,
// and captions shown whole: what a window shows at its present size.
QStringList clippedOrCut(QWidget* window)
{
    QStringList wrong;
    const int inset = kSkinFrame + kFocusMarkWidth;
    const QRect room = window->rect().adjusted(inset, inset, -inset, -inset);
    for (QWidget* c : window->findChildren<QWidget*>()) {
        if (c->parentWidget() != window || c->isHidden())
            continue;
        if ((c->focusPolicy() & Qt::TabFocus) && !room.contains(c->geometry()))
            wrong << QStringLiteral("%1 under the frame").arg(c->objectName());
        auto* b = qobject_cast<QAbstractButton*>(c);
        auto* l = qobject_cast<QLabel*>(c);
        if ((b || l) && !(l && l->wordWrap())) {
            const QString text = b ? b->text().remove(u'&') : l->text();
            // The caption's own width plus the button's frame, or the check mark beside it.
            const int needed =
                QFontMetrics(c->font()).horizontalAdvance(text) + (qobject_cast<QPushButton*>(c) ? 8
                                                                   : b                           ? 18
                                                                                                 : 0);
            if (needed > c->width())
                wrong << QStringLiteral("\"%1\" cut (%2 of %3)").arg(text).arg(c->width()).arg(needed);
        }
    }
    return wrong;
}

} // namespace

void TestWindow::secondaryWindowsOpenOverTheMainWindow_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("leaver");
    QTest::newRow("copy") << "BCHCButton6"
                          << "Form3"
                          << "BCHCButton5";
    QTest::newRow("data location") << "BCHCButton5"
                                   << "Form4"
                                   << "BCHCButton1";
    QTest::newRow("instructions") << "BCHCButton11"
                                  << "Form2"
                                  << "BCHCButton1";
}

// A window opened from the main window stands centred over it, wherever the main window
// is; leaving it brings the main window back exactly where it stood.
void TestWindow::secondaryWindowsOpenOverTheMainWindow()
{
    QFETCH(QString, opener);
    QFETCH(QString, window);
    QFETCH(QString, leaver);
    MainWindowFixture f;
    f.writeLocation(f.dataPath());
    f.start();
    f.dialogs.clear();
    QWidget* form = &f.window();
    const QRect screen = form->screen()->availableGeometry();
    // Two places where the whole main window is on the screen (offscreen: 800 x 600).
    for (const QPoint& at : {screen.topLeft(), screen.topLeft() + QPoint(10, 40)}) {
        QVERIFY(screen.contains(QRect(at, form->frameGeometry().size())));
        form->move(at);
        const QRect place = form->geometry();
        QWidget* w = openFrom(f, opener.toLatin1().constData(), window.toLatin1().constData());
        const QPoint off = w->geometry().center() - form->geometry().center();
        QVERIFY2(qAbs(off.x()) <= 1 && qAbs(off.y()) <= 1,
                 qPrintable(QStringLiteral("%1,%2 off the centre").arg(off.x()).arg(off.y())));
        QTest::mouseClick(named<QPushButton>(w, leaver.toLatin1().constData()), Qt::LeftButton);
        QVERIFY(!w->isVisible());
        QVERIFY(form->isVisible());
        QCOMPARE(form->geometry(), place);
    }
    QVERIFY(f.dialogs.log().isEmpty());
}

void TestWindow::smallestSizeShowsEveryCaption_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("window");
    QTest::newRow("main") << QString() << "Form1";
    QTest::newRow("copy") << "BCHCButton6"
                          << "Form3";
    QTest::newRow("data location") << "BCHCButton5"
                                   << "Form4";
    QTest::newRow("instructions") << "BCHCButton11"
                                  << "Form2";
}

// No window can be made so small that a caption is cut (500 x 350 was asked for and cut
// "Ar" and "Encrypt then exi"); at that smallest size, and larger, every control that
// takes the focus stands clear of the skin's frame with its focus mark.
void TestWindow::smallestSizeShowsEveryCaption()
{
    QFETCH(QString, opener);
    QFETCH(QString, window);
    MainWindowFixture f;
    f.writeLocation(f.dataPath());
    f.start();
    f.dialogs.clear();
    QWidget* w = opener.isEmpty() ? &f.window()
                                  : openFrom(f, opener.toLatin1().constData(), window.toLatin1().constData());
    w->resize(100, 100);
    QCOMPARE(w->size(), w->minimumSize());
    QVERIFY(w->minimumSize().width() >= 462 && w->minimumSize().height() >= 307);
    QStringList wrong = clippedOrCut(w);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    w->resize(w->minimumSize() * 3 / 2);
    wrong = clippedOrCut(w);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

// Made larger, the window's text grows with its controls, the banner's too.
void TestWindow::fontsGrowWithTheWindow()
{
    MainWindowFixture f;
    f.start();
    QWidget* form = &f.window();
    auto* save = named<QPushButton>(form, "BCHCButton10");
    auto* banner = named<QLabel>(form, "BCHCLabel2");
    auto* firstTerm = named(form, "Text3");
    const double saveSize = save->font().pointSizeF(), bannerSize = banner->font().pointSizeF(),
                 termSize = firstTerm->font().pointSizeF();
    const QSize design = form->size();
    form->resize(design * 2);
    QCOMPARE(save->font().pointSizeF(), saveSize * 2);
    QCOMPARE(banner->font().pointSizeF(), bannerSize * 2);
    QCOMPARE(firstTerm->font().pointSizeF(), termSize * 2);
    // Stretched one way only, the text grows by the smaller stretch, so it still fits.
    form->resize(design.width() * 2, design.height());
    QCOMPARE(save->font().pointSizeF(), saveSize);
    form->resize(design);
    QCOMPARE(save->font().pointSizeF(), saveSize);
    QCOMPARE(banner->font().pointSizeF(), bannerSize);
}

// The password box is wide enough for its whole title beside the frame's buttons.
void TestWindow::passwordBoxWideEnoughForItsTitle()
{
    const QString title = QStringLiteral("We need your password to decrypt the records");
    int width = 0;
    std::function<void()> look = [&] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            QTimer::singleShot(5, look);
            return;
        }
        width = box->width();
        box->reject();
    };
    QTimer::singleShot(0, look);
    QtDialogs dialogs;
    dialogs.input(nullptr, QStringLiteral("Password:"), title, Dialogs::Echo::Masked);
    QFont bold = QApplication::font();
    bold.setBold(true);
    QVERIFY2(width >= QFontMetrics(bold).horizontalAdvance(title) + 100, qPrintable(QString::number(width)));
}

QTEST_MAIN(TestWindow)
#include "test_window.moc"
