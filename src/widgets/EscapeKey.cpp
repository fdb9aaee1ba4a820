/*
 * Escape pressed anywhere in the window clicks the given button. While the button is disabled,
 * Escape does nothing.
 */
#include "widgets/EscapeKey.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace quenlark {

void leaveOnEscape(QWidget* window, QAbstractButton* button)
{
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled())
            button->click();
    });
}

} // namespace quenlark
