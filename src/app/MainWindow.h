#pragma once

#include "search/SearchIndex.h"
#include "widgets/MainContext.h"

#include <QWidget>

namespace quenlark {

// The main window: makes its controls from its table (names, captions, hints, limits,
// places) and connects them to the handlers of each subsystem.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(AppServices& app, QWidget* parent = nullptr);

    MainControls& controls() { return m_ui; }
    MainContext& context() { return m_context; }

protected:
    // The frame's close button and Alt+F4 ask before unsaved text on screen is dropped.
    void closeEvent(QCloseEvent* event) override;

private:
    void connectHandlers();

    MainControls m_ui;
    MainContext m_context;
    // The table's folded copy that searches read (see MainContext::searchIndex).
    SearchIndex m_searchIndex;
};

} // namespace quenlark
