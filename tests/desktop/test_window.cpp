// The window's life on a desktop: its place and size remembered per user and restored
// onto a screen that is there, its icon carried inside the program, and the windows kept
// painted during long work without any input being handled meanwhile.
#include "copytool/CopyWindow.h"
#include "platform/BusyPointer.h"
#include "platform/FolderList.h"
#include "platform/KeepAlive.h"
#include "platform/ProgressBar.h"
#include "platform/Skin.h"
#include "platform/TextBoxes.h"
#include "platform/WindowPlace.h"
#include "Named.h"
#include "support/Fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QIcon>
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

QTEST_MAIN(TestWindow)
#include "test_window.moc"
