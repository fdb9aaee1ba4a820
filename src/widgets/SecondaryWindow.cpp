#include "widgets/SecondaryWindow.h"

#include "widgets/Geometry.h"
#include "widgets/Skin.h"
#include "widgets/WindowPlace.h"

#include <QCloseEvent>
#include <QWindow>

namespace quenlark {

SecondaryWindow::SecondaryWindow(QWidget* mainWindow, const WindowSpec& spec)
    : QWidget(mainWindow, Qt::Window), m_mainWindow(mainWindow)
{
    applyWindowSpec(this, spec);
    setAccessibleName(windowTitle());
    resize(spec.size());
}

void SecondaryWindow::placeOverMain()
{
    m_mainPlace = m_mainWindow->geometry();
    centreOver(this, m_mainWindow);
}

void SecondaryWindow::backToMain()
{
    // A window shown again without a place of its own goes wherever the window manager
    // puts it (a screen corner, on a first run); the main window never moves by itself.
    // Giving the place through the native window marks it as chosen by the program even
    // when it is the place the window already has, so the window manager keeps it.
    if (m_mainPlace.isValid() && m_mainWindow->isHidden()) {
        m_mainWindow->setGeometry(m_mainPlace);
        if (QWindow* native = m_mainWindow->windowHandle())
            native->setGeometry(m_mainPlace);
    }
    m_mainWindow->show();
    hide();
}

void SecondaryWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    backToMain();
}

void SecondaryWindow::keepProportional()
{
    keepClearOfFrame(this);
    new ProportionalResizer(this, size());
}

} // namespace quenlark
