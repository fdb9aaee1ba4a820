#include "instructions/InstructionsWindow.h"

#include "instructions/InstructionsText.h"
#include "platform/Geometry.h"
#include "platform/Skin.h"
#include "platform/TextBoxes.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>

namespace quenlark {

namespace {
constexpr int kClientWidth = 8010;
constexpr int kClientHeight = 6060;
} // namespace

InstructionsWindow::InstructionsWindow(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Quenlark Information Manager 5.0 Instructions"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(224, 224, 224));
    setPalette(p);
    resize(twips(kClientWidth), twips(kClientHeight));

    m_text = new MultiLineBox(this);
    m_text->setObjectName(QStringLiteral("Text1"));
    m_text->setAccessibleName(QStringLiteral("Instructions"));
    m_text->setAccessibleDescription(QStringLiteral("How the program is used and what each version added. "
                                                    "Read-only; the text can be selected and copied."));
    m_text->setReadOnly(true);
    // Read-only boxes select by mouse alone; the keyboard should select and copy too.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setTabChangesFocus(true);
    m_text->setFont(comicFont(9.75));
    QPalette textPalette = m_text->palette();
    textPalette.setColor(QPalette::Base, QApplication::palette("QMenu").color(QPalette::Window));
    m_text->setPalette(textPalette);
    placeAt(m_text, 0, 0, 7935, 5415);
    m_text->setText(instructionsText());

    m_exit = new QPushButton(QStringLiteral("Exit Instructions"), this);
    m_exit->setObjectName(QStringLiteral("BCHCButton1"));
    m_exit->setAccessibleName(m_exit->text());
    m_exit->setAccessibleDescription(
        QStringLiteral("Put the instructions away and go back to the main window."));
    m_exit->setFont(comicFont());
    m_exit->setAutoDefault(false);
    placeAt(m_exit, 2520, 5520, 2895, 495);
    connect(m_exit, &QPushButton::clicked, this, &InstructionsWindow::exitInstructions);

    setTabOrder(m_text, m_exit);
    new ProportionalResizer(this, size());
    applySkin(this);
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
