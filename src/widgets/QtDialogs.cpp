#include "widgets/QtDialogs.h"

#include "widgets/Skin.h"
#include "widgets/YesNoBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QWidget>

namespace quenlark {

namespace {

// What a window frame's title bar takes besides the title: the icon, the buttons, margins.
constexpr int kTitleBarRoom = 160;

// A hidden owner (the main window while the copy window is open, say) would centre the
// box on a window the user cannot see; the box then stands alone in the screen centre.
QWidget* visibleOwner(QWidget* owner)
{
    return owner && owner->isVisible() ? owner : nullptr;
}

// A box gets no wider than its text needs, and the window frame cuts a longer title
// ("We nee... word..."): the box's text field is made wide enough for the whole title
// beside the frame's icon and buttons, measured in a bold face as title bars use. (The
// box's layout sets the box's own smallest size from its contents.)
void wideEnoughForTitle(QInputDialog* box)
{
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(box->windowTitle());
    if (auto* field = box->findChild<QLineEdit*>())
        field->setMinimumWidth(qMax(field->minimumWidth(), titleWidth + kTitleBarRoom));
}

} // namespace

void QtDialogs::message(QWidget* owner, const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, visibleOwner(owner));
    wearLightLook(&box);
    // The box's label reads the text out; a description with the same text would make a
    // screen reader say every message twice.
    box.setAccessibleName(title);
    box.exec();
}

bool QtDialogs::question(QWidget* owner, const QString& text, const QString& title)
{
    YesNoBox box(visibleOwner(owner), text, title);
    return box.ask();
}

Dialogs::SaveChoice QtDialogs::askToSave(QWidget* owner, const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::Question, title, text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, visibleOwner(owner));
    // Enter keeps the work; Escape or closing the box gives up closing, never drops it.
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    wearLightLook(&box);
    box.setAccessibleName(title); // the text is read from the box's label, once
    switch (box.exec()) {
    case QMessageBox::Save:
        return SaveChoice::Save;
    case QMessageBox::Discard:
        return SaveChoice::Discard;
    default:
        return SaveChoice::Cancel;
    }
}

QString QtDialogs::input(QWidget* owner, const QString& prompt, const QString& title, Echo echo)
{
    QInputDialog dialog(visibleOwner(owner));
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(echo == Echo::Masked ? QLineEdit::Password : QLineEdit::Normal);
    wearLightLook(&dialog);
    wideEnoughForTitle(&dialog);
    dialog.setAccessibleName(title); // the prompt is read from its label, once
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

void QtDialogs::beep()
{
    QApplication::beep();
}

} // namespace quenlark
