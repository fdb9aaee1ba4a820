/*
 * A secondary window never closes by its frame: the close is ignored, and backToMain shows the
 * main window before hiding this one.
 */
#include "platform/SecondaryWindow.h"

#include "platform/Geometry.h"
#include "platform/Skin.h"

#include <QCloseEvent>

namespace quenlark {

SecondaryWindow::SecondaryWindow(QWidget* mainWindow, const WindowSpec& spec)
    : QWidget(mainWindow, Qt::Window), m_mainWindow(mainWindow)
{
    applyWindowSpec(this, spec);
    // Named for a screen reader by its title.
    setAccessibleName(windowTitle());
    resize(spec.size());
}

void SecondaryWindow::backToMain()
{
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
