#include "app/Shortcuts.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace quenlark {

namespace {

// A shortcut that acts as a click on the named button, so that it does exactly what the
// button does (and nothing while the button cannot be clicked).
void clickOn(QWidget* window, const QKeySequence& keys, const char* buttonName)
{
    auto* shortcut = new QShortcut(keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, window, [window, buttonName] {
        auto* button = window->findChild<QAbstractButton*>(QLatin1String(buttonName));
        if (button && button->isVisible() && button->isEnabled())
            button->click();
    });
}

} // namespace

void installMainShortcuts(QWidget* mainWindow)
{
    clickOn(mainWindow, QKeySequence(Qt::CTRL | Qt::Key_S), "BCHCButton10");
    clickOn(mainWindow, QKeySequence(Qt::CTRL | Qt::Key_P), "BCHCButton7");
    clickOn(mainWindow, QKeySequence(Qt::Key_F3), "BCHCButton13");
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), mainWindow);
    find->setContext(Qt::WindowShortcut);
    QObject::connect(find, &QShortcut::activated, mainWindow, [mainWindow] {
        if (auto* box = mainWindow->findChild<QWidget*>(QStringLiteral("Text3")))
            box->setFocus(Qt::ShortcutFocusReason);
    });
}

} // namespace quenlark
