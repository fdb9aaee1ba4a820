// What a user sees under any desktop theme and font set-up: every text readable against
// its background (default and dark theme, from the rendered pixels), every caption shown
// whole at design size, font fall-backs of the design's kind, and the screenshots of the
// main window kept as test artefacts.
#include "LookHelpers.h"

#include "app/SplashWindow.h"
#include "copytool/CopyCommands.h"
#include "instructions/InstructionsCommands.h"
#include "location/LocationCommands.h"
#include "widgets/Geometry.h"
#include "widgets/QtDialogs.h"
#include "widgets/Skin.h"
#include "widgets/TextBoxes.h"
#include "widgets/YesNoBox.h"
#include "Named.h"
#include "RealBoxes.h"
#include "support/Fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QInputDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QProgressBar>
#include <QTest>
#include <functional>
#include <memory>

using namespace quenlark;
using namespace quenlark::test;

namespace {

const QString kRecordNumber = QStringLiteral("03010000014.ACC");

// Every window and box the program draws, built and shown over a fixture; boxes that
// start empty get a text to show.
struct Scene
{
    std::unique_ptr<MainWindowFixture> f;
    std::unique_ptr<QWidget> standalone;

    QWidget* open(const QString& which)
    {
        f = std::make_unique<MainWindowFixture>();
        f->writeLocation(f->dataPath());
        f->writeRecord(QStringLiteral("03010000014.ACC"), QStringLiteral("Garden"), QStringLiteral("Roses"));
        f->start();
        f->dialogs.clear();
        QWidget* form = &f->window();
        named<LineBox>(form, "Text5")->setText(kRecordNumber);
        named<LineBox>(form, "Text2")->setText(QStringLiteral("Garden"));
        named<MultiLineBox>(form, "Text1")->setText(QStringLiteral("Roses and tulips"));
        named<MultiLineBox>(form, "Text3")->setText(QStringLiteral("rose"));
        named<MultiLineBox>(form, "Text4")->setText(QStringLiteral("tulip"));
        named<LineBox>(form, "Text7")->setText(QStringLiteral("tulip"));
        QWidget* window = nullptr;
        if (which == u"Form1") {
            window = form;
        } else if (which == u"Form2") {
            openInstructions(f->ctx());
        } else if (which == u"Form3") {
            openCopyWindow(f->ctx());
        } else if (which == u"Form4") {
            openDataLocation(f->ctx());
        } else if (which == u"Form5") {
            standalone = std::make_unique<SplashWindow>();
            window = standalone.get();
        } else if (which == u"YesNoBox") {
            standalone = std::make_unique<YesNoBox>(
                nullptr,
                QStringLiteral("Answer Yes to modify the existing record or No to create a new record."),
                QStringLiteral("Modify existing record?!"));
            window = standalone.get();
        } else if (which == u"InputBox") {
            auto* box = new QInputDialog;
            box->setLabelText(QStringLiteral("Please enter your password:"));
            box->setTextValue(QStringLiteral("secret"));
            standalone.reset(box);
            window = box;
        }
        if (!window)
            window = f->window().findChild<QWidget*>(which);
        if (!window)
            qFatal("no window %s", qPrintable(which));
        for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
            if (box->text().isEmpty())
                box->setText(QStringLiteral("/home/user/records/"));
        }
        window->show();
        if (!QTest::qWaitForWindowExposed(window))
            qFatal("the window did not show");
        return window;
    }
};

QStringList windowNames()
{
    return {QStringLiteral("Form1"),   QStringLiteral("Form2"), QStringLiteral("Form3"),
            QStringLiteral("Form4"),   QStringLiteral("Form5"), QStringLiteral("YesNoBox"),
            QStringLiteral("InputBox")};
}

QString describe(QWidget* w)
{
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QLatin1String(w->metaObject()->className()), w->objectName(), shownText(w));
}

// The width a control gives its text, as its style lays it out.
int textRoom(QWidget* w)
{
    QStyle* style = w->style();
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        QStyleOptionButton o;
        o.initFrom(b);
        return style->subElementRect(QStyle::SE_PushButtonContents, &o, b).width();
    }
    if (auto* c = qobject_cast<QCheckBox*>(w)) {
        QStyleOptionButton o;
        o.initFrom(c);
        return style->subElementRect(QStyle::SE_CheckBoxContents, &o, c).width();
    }
    if (auto* r = qobject_cast<QRadioButton*>(w)) {
        QStyleOptionButton o;
        o.initFrom(r);
        return style->subElementRect(QStyle::SE_RadioButtonContents, &o, r).width();
    }
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        QStyleOptionFrame o;
        o.initFrom(e);
        o.lineWidth = e->hasFrame() ? style->pixelMetric(QStyle::PM_DefaultFrameWidth, &o, e) : 0;
        const QMargins m = e->textMargins();
        // QLineEdit keeps two pixels free on each side of its text.
        return style->subElementRect(QStyle::SE_LineEditContents, &o, e).width() - m.left() - m.right() - 4;
    }
    return w->contentsRect().width();
}

} // namespace

class TestLook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { QApplication::setPalette(QPalette()); }
    void readableUnderAnyTheme_data();
    void readableUnderAnyTheme();
    void mainWindowScreenshots_data();
    void mainWindowScreenshots();
    void wholeTextsShown_data();
    void wholeTextsShown();
    void fontFallBacksKeepTheirKind();
    void oneWholeLookUnderADarkDesktop_data();
    void oneWholeLookUnderADarkDesktop();
    void boxesWearTheSameLook_data();
    void boxesWearTheSameLook();
    void checksAndOptionsTellTheirState_data();
    void checksAndOptionsTellTheirState();
    void controlEdgesStandOut_data();
    void controlEdgesStandOut();
};

void TestLook::readableUnderAnyTheme_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("dark");
    for (const QString& w : windowNames()) {
        QTest::newRow(qPrintable(w + QStringLiteral(" default theme"))) << w << false;
        QTest::newRow(qPrintable(w + QStringLiteral(" dark theme"))) << w << true;
    }
}

void TestLook::readableUnderAnyTheme()
{
    QFETCH(QString, window);
    QFETCH(bool, dark);
    if (dark)
        QApplication::setPalette(darkPalette());
    Scene scene;
    QWidget* w = scene.open(window);
    const QList<QWidget*> controls = textControls(w);
    QVERIFY(!controls.isEmpty());
    QStringList unreadable;
    for (QWidget* c : controls) {
        if (shownText(c).trimmed().isEmpty())
            continue;
        const double ratio = textContrast(w, c);
        if (ratio < 4.5)
            unreadable << QStringLiteral("%1: %2:1").arg(describe(c)).arg(ratio, 0, 'f', 2);
    }
    // Kept beside the main window's screenshots, for a person to look at.
    if (const QString folder = qEnvironmentVariable("QUENLARK_SCREENSHOT_DIR"); !folder.isEmpty()) {
        QDir().mkpath(folder);
        const QImage picture = windowPicture(w);
        const QString base =
            QStringLiteral("%1/%2-%3-%4x")
                .arg(folder, window, dark ? QStringLiteral("dark") : QStringLiteral("default"))
                .arg(qRound(picture.width() / double(w->width())));
        picture.save(base + QStringLiteral(".png"));
        // The window as text too, so that two builds can be compared control by control.
        QFile dump(base + QStringLiteral(".widgets.txt"));
        QVERIFY(dump.open(QIODevice::WriteOnly | QIODevice::Truncate));
        dump.write(widgetDump(w).toUtf8());
    }
    QVERIFY2(unreadable.isEmpty(), qPrintable(unreadable.join(QStringLiteral("; "))));
}

void TestLook::mainWindowScreenshots_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("default theme") << false;
    QTest::newRow("dark theme") << true;
}

// Pictures of the main window for a person to look at, under both themes at the scale
// the test runs at (1x, and 2x under QT_SCALE_FACTOR=2); each passes the contrast check.
void TestLook::mainWindowScreenshots()
{
    QFETCH(bool, dark);
    if (dark)
        QApplication::setPalette(darkPalette());
    Scene scene;
    QWidget* w = scene.open(QStringLiteral("Form1"));
    const QString folder = qEnvironmentVariable("QUENLARK_SCREENSHOT_DIR");
    if (folder.isEmpty())
        QSKIP("QUENLARK_SCREENSHOT_DIR names no folder for the screenshots");
    QDir().mkpath(folder);
    const QImage picture = windowPicture(w);
    const int scale = qRound(picture.width() / double(w->width()));
    const QString file = QStringLiteral("%1/main-window-%2-%3x.png")
                             .arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("default"))
                             .arg(scale);
    QVERIFY(picture.save(file));
    for (QWidget* c : textControls(w)) {
        if (!shownText(c).trimmed().isEmpty())
            QVERIFY2(textContrast(w, c) >= 4.5, qPrintable(describe(c)));
    }
}

void TestLook::wholeTextsShown_data()
{
    QTest::addColumn<QString>("window");
    for (const QString& w : windowNames().mid(0, 5))
        QTest::newRow(qPrintable(w)) << w;
}

// Every caption and label, and the record number box, shows its whole text at the
// design size, measured with the fonts the set-up installs.
void TestLook::wholeTextsShown()
{
    QFETCH(QString, window);
    Scene scene;
    QWidget* w = scene.open(window);
    QStringList cut;
    int measured = 0;
    for (QWidget* c : textControls(w)) {
        const QString text = shownText(c);
        // Path boxes and the record fields show what the user chose; they scroll.
        if (text.isEmpty() || qobject_cast<QPlainTextEdit*>(c) ||
            (qobject_cast<QLineEdit*>(c) && c->objectName() != u"Text5"))
            continue;
        ++measured;
        const QFontMetrics metrics(c->font());
        auto* label = qobject_cast<QLabel*>(c);
        if (label && label->wordWrap()) {
            const QRect room = label->contentsRect();
            const QRect needed = metrics.boundingRect(room, Qt::TextWordWrap | int(label->alignment()), text);
            if (needed.height() > room.height() || needed.width() > room.width())
                cut << QStringLiteral("%1 needs %2x%3, has %4x%5")
                           .arg(describe(c))
                           .arg(needed.width())
                           .arg(needed.height())
                           .arg(room.width())
                           .arg(room.height());
            continue;
        }
        const int needed = metrics.horizontalAdvance(text);
        const int room = textRoom(c);
        if (needed > room)
            cut << QStringLiteral("%1 needs %2, has %3").arg(describe(c)).arg(needed).arg(room);
        if (metrics.height() > c->height())
            cut << QStringLiteral("%1 is %2 high, its text %3")
                       .arg(describe(c))
                       .arg(c->height())
                       .arg(metrics.height());
    }
    QVERIFY(measured > 0);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    if (window == u"Form1")
        QCOMPARE(named<LineBox>(&scene.f->window(), "Text5")->text(), kRecordNumber);
}

// The design's families first, then look-alikes, then a plain family of the same kind:
// whichever of them the machine has is the one drawn, never a calligraphic or symbol
// face chosen by a generic hint.
void TestLook::fontFallBacksKeepTheirKind()
{
    const QStringList installed = QFontDatabase::families();
    struct Case
    {
        QFont font;
        QStringList chain;
        bool fixedPitch;
    };
    for (const Case& c :
         {Case{comicFont(), comicFamilies(), false}, Case{courierFont(8.25), courierFamilies(), true}}) {
        QString expected;
        for (const QString& family : c.chain) {
            if (QFontDatabase::hasFamily(family)) {
                expected = family;
                break;
            }
        }
        if (expected.isEmpty())
            QSKIP("none of the font families is installed (scripts/deps.sh installs them)");
        const QFontInfo drawn(c.font);
        // A family name may stand for its look-alike through the system's own aliases.
        QVERIFY2(c.chain.contains(drawn.family()), qPrintable(drawn.family()));
        QCOMPARE(drawn.fixedPitch(), c.fixedPitch);

        // Without the design's own families the chain still ends in one of its kind.
        QFont without = c.font;
        QStringList rest = c.chain.mid(1);
        rest.prepend(QStringLiteral("No Such Family Quenlark"));
        without.setFamilies(rest);
        const QFontInfo fallBack(without);
        QVERIFY2(rest.contains(fallBack.family()), qPrintable(fallBack.family()));
        QVERIFY(!fallBack.italic());
        QVERIFY(!QFontDatabase::writingSystems(fallBack.family()).contains(QFontDatabase::Symbol));
    }
}

void TestLook::oneWholeLookUnderADarkDesktop_data()
{
    QTest::addColumn<QString>("window");
    for (const QString& w : windowNames()) {
        if (w != u"InputBox") // a bare toolkit box; the program's own are checked below
            QTest::newRow(qPrintable(w)) << w;
    }
}

// A dark desktop theme changes nothing the program draws: every window, box, button,
// check and option keeps the program's one light look, pixel for pixel, instead of
// turning half dark (a light grey window with dark boxes, an unticked box drawn as a
// black square).
void TestLook::oneWholeLookUnderADarkDesktop()
{
    QFETCH(QString, window);
    QApplication::setCursorFlashTime(0); // the caret is drawn in both pictures alike
    // Started under a dark theme, and the theme switched while the window is open.
    QImage pictures[3];
    {
        QApplication::setPalette(darkPalette());
        Scene scene;
        pictures[0] = windowPicture(scene.open(window));
    }
    QApplication::setPalette(QPalette());
    Scene scene;
    QWidget* w = scene.open(window);
    pictures[1] = windowPicture(w);
    QApplication::setPalette(darkPalette());
    QApplication::processEvents();
    pictures[2] = windowPicture(w);
    QCOMPARE(pictures[2].size(), pictures[1].size());
    int differ = 0;
    QRect where;
    for (int y = 0; y < pictures[1].height(); ++y) {
        for (int x = 0; x < pictures[1].width(); ++x) {
            if (pictures[1].pixel(x, y) != pictures[2].pixel(x, y)) {
                ++differ;
                where |= QRect(x, y, 1, 1);
            }
        }
    }
    QVERIFY2(differ == 0,
             qPrintable(QStringLiteral("%1 pixels differ under the dark theme, within %2,%3 %4x%5")
                            .arg(differ)
                            .arg(where.x())
                            .arg(where.y())
                            .arg(where.width())
                            .arg(where.height())));
    // A window made under the dark theme is as light: its ground is the light look's.
    const double dpr = pictures[0].width() / double(w->width());
    const QRgb ground = pictures[0].pixel(int(5 * dpr), pictures[0].height() / 2);
    QVERIFY2(qGray(ground) > 200, qPrintable(QString::number(ground, 16)));
}

void TestLook::boxesWearTheSameLook_data()
{
    addBoxKindRows();
}

// The message, question, save and input boxes the program shows wear its light look under a
// dark desktop too.
void TestLook::boxesWearTheSameLook()
{
    QFETCH(QString, kind);
    QApplication::setPalette(darkPalette());
    QPalette seen;
    QVERIFY(lookAtRealBox(kind, QStringLiteral("Record saved."), QStringLiteral("Attention!"),
                          [&](QWidget* box) { seen = box->palette(); }));
    const QPalette light = lightPalette();
    for (auto role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                      QPalette::Button, QPalette::ButtonText, QPalette::Highlight, QPalette::HighlightedText})
        QCOMPARE(seen.color(role), light.color(role));
}

void TestLook::checksAndOptionsTellTheirState_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("dark");
    for (bool dark : {false, true}) {
        const char* theme = dark ? " dark theme" : " default theme";
        for (const char* c : {"Check1", "Option1", "Option2"})
            QTest::newRow(
                qPrintable(QStringLiteral("Form1 %1%2").arg(QLatin1String(c), QLatin1String(theme))))
                << "Form1" << c << dark;
        for (const char* c : {"Check1", "Check2", "Check3"})
            QTest::newRow(
                qPrintable(QStringLiteral("Form3 %1%2").arg(QLatin1String(c), QLatin1String(theme))))
                << "Form3" << c << dark;
    }
}

// A ticked and an unticked box (a chosen and an unchosen option) look different, with
// the mark standing out at least 3:1 from what is there without it, with and without
// the focus.
void TestLook::checksAndOptionsTellTheirState()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(bool, dark);
    if (dark)
        QApplication::setPalette(darkPalette());
    Scene scene;
    QWidget* w = scene.open(window);
    auto* button = named<QAbstractButton>(w, control.toLatin1().constData());
    auto* other = qobject_cast<QRadioButton*>(button)
                      ? named<QAbstractButton>(w, control == u"Option1" ? "Option2" : "Option1")
                      : nullptr;
    for (bool focused : {false, true}) {
        if (focused)
            button->setFocus();
        QImage states[2];
        for (bool on : {false, true}) {
            if (other)
                (on ? button : other)->setChecked(true);
            else
                button->setChecked(on);
            QCOMPARE(button->isChecked(), on);
            states[on] = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        }
        double best = 0;
        int changed = 0;
        for (int y = 0; y < states[0].height(); ++y) {
            for (int x = 0; x < states[0].width(); ++x) {
                if (states[0].pixel(x, y) == states[1].pixel(x, y))
                    continue;
                ++changed;
                best = qMax(best, contrastRatio(states[0].pixel(x, y), states[1].pixel(x, y)));
            }
        }
        const double dpr = states[0].width() / double(button->width());
        QVERIFY2(changed >= 9 * dpr * dpr, qPrintable(QString::number(changed)));
        QVERIFY2(best >= 3.0, qPrintable(QString::number(best)));
    }
}

void TestLook::controlEdgesStandOut_data()
{
    QTest::addColumn<QString>("window");
    for (const QString& w : windowNames().mid(0, 4))
        QTest::newRow(qPrintable(w)) << w;
}

// Where a box, a list, a button or the progress bar ends is seen: its edge stands out at
// least 3:1 from the window's ground just outside it (the middle of its left and right
// edges).
void TestLook::controlEdgesStandOut()
{
    QFETCH(QString, window);
    Scene scene;
    QWidget* w = scene.open(window);
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus(); // no focus mark around anything
    const QImage picture = windowPicture(w);
    const double dpr = picture.width() / double(w->width());
    QStringList faint;
    int measured = 0;
    for (QWidget* c : w->findChildren<QWidget*>()) {
        if (c->parentWidget() != w || !c->isVisible())
            continue;
        const bool edged = qobject_cast<QPushButton*>(c) || qobject_cast<QLineEdit*>(c) ||
                           qobject_cast<QAbstractScrollArea*>(c) || qobject_cast<QComboBox*>(c) ||
                           qobject_cast<QProgressBar*>(c);
        if (!edged)
            continue;
        const QRect r = c->geometry();
        for (const auto& [edge, outside] :
             {std::pair{QPoint(r.left(), r.center().y()), QPoint(r.left() - 1, r.center().y())},
              std::pair{QPoint(r.right(), r.center().y()), QPoint(r.right() + 1, r.center().y())}}) {
            if (!w->rect().contains(outside))
                continue;
            // Device pixels: the edge's outermost one, and the ground's nearest one.
            const QPoint e(int(edge.x() * dpr + (edge.x() == r.right() ? dpr - 1 : 0)), int(edge.y() * dpr));
            const QPoint o(int(outside.x() * dpr + (outside.x() < r.left() ? dpr - 1 : 0)),
                           int(outside.y() * dpr));
            ++measured;
            const double ratio = contrastRatio(picture.pixel(e), picture.pixel(o));
            if (ratio < 3.0)
                faint << QStringLiteral("%1: %2:1").arg(describe(c)).arg(ratio, 0, 'f', 2);
        }
    }
    QVERIFY(measured >= 4);
    QVERIFY2(faint.isEmpty(), qPrintable(faint.join(QStringLiteral("; "))));
}

QTEST_MAIN(TestLook)
#include "test_look.moc"
