#include "app/SplashWindow.h"

#include "platform/Geometry.h"
#include "platform/Skin.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace quenlark {

SplashWindow::SplashWindow(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Quenlark Information Manager"));
    setFixedSize(twips(4680), twips(1815));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(224, 224, 224));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);

    m_label = new QLabel(QStringLiteral("Please wait while the program loads..."), this);
    m_label->setObjectName(QStringLiteral("BCHCLabel1"));
    placeAt(m_label, 0, 0, 4695, 1815);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setFont(comicFont(12, true));
    m_label->setAccessibleName(m_label->text());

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
