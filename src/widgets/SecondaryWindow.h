#pragma once

#include "widgets/ControlTable.h"

#include <QWidget>

namespace quenlark {

// A window opened from the main window (copy, data location): a child of the main window
// with the Qt::Window flag, so it lives as long as the main window; created on its first
// opening and afterwards only hidden and shown. Closing it by its frame goes back to the
// main window, as its own leaving buttons do, so the program never ends up without a
// visible window.
class SecondaryWindow : public QWidget
{
    Q_OBJECT
public:
    SecondaryWindow(QWidget* mainWindow, const WindowSpec& spec);

    // Before the window is opened: it goes centred over the main window, and the main
    // window's place is kept for its return.
    void placeOverMain();
    // Shows the main window (where it stood when this window was opened), then hides
    // this one.
    void backToMain();

protected:
    void closeEvent(QCloseEvent* event) override;

    // Makes the window's controls from its table; they keep proportional when the window
    // is resized.
    template <typename Controls> void buildFrom(const WindowTable<Controls>& table, Controls& controls)
    {
        buildControls(this, table, controls);
        keepProportional();
    }

private:
    void keepProportional();

    QWidget* m_mainWindow;
    QRect m_mainPlace;
};

} // namespace quenlark
