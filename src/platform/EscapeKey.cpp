/*
 * Gives a window an Escape shortcut, active only while that window is active, that clicks its
 * leaving button.
 */
#include "platform/EscapeKey.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace quenlark {

void leaveOnEscape(QWidget* window, const char* buttonName)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [window, buttonName] {
        // Found by name on each press; a missing or disabled button leaves Escape doing nothing.
        auto* button = window->findChild<QAbstractButton*>(QLatin1String(buttonName));
        if (button && button->isEnabled())
            button->click();
    });
}

} // namespace quenlark
