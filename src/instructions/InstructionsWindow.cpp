#include "instructions/InstructionsWindow.h"

#include "instructions/InstructionsText.h"
#include "platform/EscapeKey.h"
#include "platform/ControlTable.h"
#include "platform/Geometry.h"
#include "platform/Skin.h"
#include "platform/TextBoxes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>

namespace quenlark {

namespace {

using C = InstructionsControls;
using K = ControlKind;

// The instructions window, control by control.
const WindowTable<InstructionsControls> kInstructionsWindow{
    {"Form2", u"Quenlark Information Manager 5.0 Instructions", 8010, 6060, GreyWindow},
    {
        {.member = &C::instructionsBox,
         .name = "Text1",
         .kind = K::MultiLineBox,
         .font = comic(),
         .place = {0, 0, 7935, 5415},
         .tab = 1,
         .accessibleName = u"Instructions",
         .description = u"How the program is used and what each version added. Read-only; the text can be "
                        u"selected and copied.",
         .flags = ReadOnly | VerticalScrollBar | NoHorizontalScrollBar | TabLeaves},
        {.member = &C::exitButton,
         .name = "BCHCButton1",
         .kind = K::Button,
         .caption = u"Exit Instructions",
         .font = comic(),
         .place = {2520, 5520, 2895, 495},
         .tab = 2,
         .description = u"Put the instructions away and go back to the main window."},
    }};

} // namespace

InstructionsWindow::InstructionsWindow(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), m_mainWindow(mainWindow)
{
    applyWindowSpec(this, kInstructionsWindow.window);
    resize(kInstructionsWindow.window.size());
    buildControls(this, kInstructionsWindow, m_ui);

    MultiLineBox* text = m_ui.instructionsBox;
    // Read-only boxes select by mouse alone; the keyboard should select and copy too.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Both colours of the box come from the theme's menus, so its text stays readable
    // under a dark theme too.
    QPalette textPalette = text->palette();
    const QPalette menuPalette = QApplication::palette("QMenu");
    textPalette.setColor(QPalette::Base, menuPalette.color(QPalette::Window));
    textPalette.setColor(QPalette::Text, menuPalette.color(QPalette::WindowText));
    text->setPalette(textPalette);
    text->setText(instructionsText());
    connect(m_ui.exitButton, &QPushButton::clicked, this, &InstructionsWindow::exitInstructions);

    new ProportionalResizer(this, size());
    applySkin(this);
    leaveOnEscape(this, m_ui.exitButton);
}

void InstructionsWindow::showInFront()
{
    show();
    raise();
    activateWindow();
}

void InstructionsWindow::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // A main window hidden by another tool window stays hidden.
    if (m_mainWindow->isVisible())
        activateMainWindow();
}

void InstructionsWindow::exitInstructions()
{
    hide();
    activateMainWindow();
}

void InstructionsWindow::activateMainWindow()
{
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

} // namespace quenlark
