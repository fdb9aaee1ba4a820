#pragma once

#include <QWidget>

class QPushButton;

namespace quenlark {

class MultiLineBox;

struct InstructionsControls
{
    MultiLineBox* instructionsBox = nullptr;
    QPushButton* exitButton = nullptr;
};

// The instructions window: the fixed instructions text, readable, selectable and
// copyable but not editable, and a button that puts it away. It is made once, as a
// window of its own under the main window, and afterwards only hidden and shown, so it
// keeps the reader's place.
class InstructionsWindow : public QWidget
{
    Q_OBJECT
public:
    explicit InstructionsWindow(QWidget* mainWindow);

    // Shows the window in front, as it was left.
    void showInFront();

protected:
    // Closing the window by its frame puts it away like "Exit Instructions".
    void closeEvent(QCloseEvent* event) override;

private:
    // "Exit Instructions": hides the window and gives the main window the focus.
    void exitInstructions();
    void activateMainWindow();

    QWidget* m_mainWindow;
    InstructionsControls m_ui;
};

} // namespace quenlark
