#include "platform/QtDialogs.h"

#include "platform/Skin.h"
#include "platform/YesNoBox.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QWidget>

namespace quenlark {

namespace {

// A hidden owner (the main window while the copy window is open, say) would centre the
// box on a window the user cannot see; the box then stands alone in the screen centre.
QWidget* visibleOwner(QWidget* owner)
{
    return owner && owner->isVisible() ? owner : nullptr;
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

QString QtDialogs::input(QWidget* owner, const QString& prompt, const QString& title, Echo echo)
{
    QInputDialog dialog(visibleOwner(owner));
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(echo == Echo::Masked ? QLineEdit::Password : QLineEdit::Normal);
    wearLightLook(&dialog);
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
