#include "app/SplashWindow.h"

#include "widgets/ControlTable.h"
#include "widgets/Skin.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace quenlark {

namespace {

// The splash window and its one label.
const WindowTable<SplashControls> kSplashWindow{
    {"Form5", u"Quenlark Information Manager", 4680, 1815, GreyWindow},
    {
        {.member = &SplashControls::messageLabel,
         .name = "BCHCLabel1",
         .kind = ControlKind::Label,
         .caption = u"Please wait while the program loads...",
         .font = comicBold(12),
         .place = {0, 0, 4695, 1815},
         .accessibleName = u"Please wait while the program loads...",
         .flags = CenteredWrapped},
    }};

} // namespace

// No stay-on-top hint: the start-up's boxes (the password prompt, the welcome message,
// the notices, an error) belong to this window while it is up, so the window system puts
// them above it and gives them the focus; a window kept on top of everything would cover
// them and leave the user typing blind.
SplashWindow::SplashWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    applyWindowSpec(this, kSplashWindow.window);
    setFixedSize(kSplashWindow.window.size());
    buildControls(this, kSplashWindow, m_ui);

    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    applySkin(this);
}

void SplashWindow::showInFront()
{
    show();
    // Platforms without a window system (the tests' offscreen one) have no stacking.
    if (QGuiApplication::platformName() != u"offscreen" && QGuiApplication::platformName() != u"minimal")
        raise();
    // Let the window appear before the start-up goes on working without pause.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace quenlark
