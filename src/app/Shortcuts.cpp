#include "app/Shortcuts.h"

#include "widgets/MainContext.h"
#include "widgets/TextBoxes.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace quenlark {

namespace {

// A shortcut that acts as a click on the button, so that it does exactly what the button
// does (and nothing while the button cannot be clicked).
void clickOn(QWidget* window, const QKeySequence& keys, QAbstractButton* button)
{
    auto* shortcut = new QShortcut(keys, window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isVisible() && button->isEnabled())
            button->click();
    });
}

} // namespace

void installMainShortcuts(const MainControls& ui)
{
    clickOn(ui.mainWindow, QKeySequence(Qt::CTRL | Qt::Key_S), ui.saveRecordButton);
    clickOn(ui.mainWindow, QKeySequence(Qt::CTRL | Qt::Key_P), ui.printTopicButton);
    clickOn(ui.mainWindow, QKeySequence(Qt::Key_F3), ui.findBelowButton);
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), ui.mainWindow);
    find->setContext(Qt::WindowShortcut);
    MultiLineBox* firstTermBox = ui.firstTermBox;
    // As in every editor, the term already there is selected, so typing replaces it.
    QObject::connect(find, &QShortcut::activated, firstTermBox, [firstTermBox] {
        firstTermBox->setFocus(Qt::ShortcutFocusReason);
        firstTermBox->selectAll();
    });
}

} // namespace quenlark
