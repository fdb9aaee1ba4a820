/*
 * Builds the instructions window from a control table and fills its read-only box with the fixed
 * text in the program's light colours. The user can leave by the button, Escape or the frame.
 * Leaving hides the window and brings the main window forward. showInFront brings the window back,
 * centred over the main window when it was hidden.
 */
#include "instructions/InstructionsWindow.h"

#include "instructions/InstructionsText.h"
#include "widgets/EscapeKey.h"
#include "widgets/ControlTable.h"
#include "widgets/Geometry.h"
#include "widgets/Skin.h"
#include "widgets/WindowPlace.h"
#include "widgets/TextBoxes.h"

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
         .caption = u"E&xit Instructions",
         .font = comic(),
         .place = {2520, 5520, 2895, 495},
         .tab = 2,
         .description = u"Put the instructions away and go back to the main window."},
    }};

} // namespace

// Parented to the main window with Qt::Window, so it is a separate top-level window that the main
// window owns.
InstructionsWindow::InstructionsWindow(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), m_mainWindow(mainWindow)
{
    applyWindowSpec(this, kInstructionsWindow.window);
    resize(kInstructionsWindow.window.size());
    buildControls(this, kInstructionsWindow, m_ui);

    MultiLineBox* text = m_ui.instructionsBox;
    // Read-only boxes select by mouse alone; the keyboard should select and copy too.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // The box wears the menu colour of the program's own light look (not the desktop
    // theme's, which may be dark), with its text colour.
    QPalette textPalette = text->palette();
    const QPalette light = lightPalette();
    textPalette.setColor(QPalette::Base, light.color(QPalette::Window));
    textPalette.setColor(QPalette::Text, light.color(QPalette::WindowText));
    text->setPalette(textPalette);
    text->setText(instructionsText());
    connect(m_ui.exitButton, &QPushButton::clicked, this, &InstructionsWindow::exitInstructions);

    // The resizer records each control's rectangle now, against the design size set above, so it
    // must follow buildControls; controls added later would not be scaled.
    keepClearOfFrame(this);
    new ProportionalResizer(this, size());
    applySkin(this);
    leaveOnEscape(this, m_ui.exitButton);
}

void InstructionsWindow::showInFront()
{
    // Only a hidden window is re-centred; one already on screen stays where the user left it.
    if (isHidden())
        centreOver(this, m_mainWindow);
    show();
    raise();
    activateWindow();
}

void InstructionsWindow::closeEvent(QCloseEvent* event)
{
    // The base handler accepts the event, so the close goes ahead and the window leaves the
    // screen.
    QWidget::closeEvent(event);
    // A main window hidden by another tool window stays hidden.
    if (m_mainWindow->isVisible())
        activateMainWindow();
}

void InstructionsWindow::exitInstructions()
{
    // Unlike a close by the frame, this always shows the main window, even when it was hidden.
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
