#pragma once

#include "app/MainContext.h"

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

private:
    void connectHandlers();

    MainControls m_ui;
    MainContext m_context;
};

} // namespace quenlark
