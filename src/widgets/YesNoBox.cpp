#include "widgets/YesNoBox.h"

#include "widgets/FocusMark.h"
#include "widgets/Skin.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>

namespace quenlark {

YesNoBox::YesNoBox(QWidget* owner, const QString& text, const QString& title, StandardButton defaultButton)
    : QMessageBox(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, owner)
{
    setDefaultButton(defaultButton);
    wearLightLook(this);
    showFocusMarks();
    // The box's own label reads the text out; told again as a description, a screen
    // reader would say every question twice.
    setAccessibleName(title);
    connect(this, &QMessageBox::buttonClicked, this, [this] { m_answered = true; });
}

bool YesNoBox::ask()
{
    return exec() == QMessageBox::Yes;
}

void YesNoBox::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void YesNoBox::closeEvent(QCloseEvent* event)
{
    // Only an answer ends the box: a close request from the frame's close button, Alt+F4
    // or the window system before Yes or No was chosen is refused.
    if (!m_answered) {
        event->ignore();
        return;
    }
    QMessageBox::closeEvent(event);
}

} // namespace quenlark
