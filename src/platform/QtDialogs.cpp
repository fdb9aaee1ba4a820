#include "platform/QtDialogs.h"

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
    box.setAccessibleName(title);
    box.setAccessibleDescription(text);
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
    box.setAccessibleName(title);
    box.setAccessibleDescription(text);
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
    dialog.setAccessibleName(title);
    dialog.setAccessibleDescription(prompt);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.textValue();
}

void QtDialogs::beep()
{
    QApplication::beep();
}

} // namespace quenlark
