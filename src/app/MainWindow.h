#pragma once

#include "app/MainContext.h"

#include <QWidget>

namespace quenlark {

// The main window (Form1): builds its controls with their names, captions, hints and
// limits, and connects them to the handlers of each subsystem.
class MainWindow : public QWidget
{
    Q_OBJECT
public:
    explicit MainWindow(AppServices& app, QWidget* parent = nullptr);

    MainControls& controls() { return m_ui; }
    MainContext& context() { return m_context; }

private:
    void buildControls();
    void connectHandlers();

    MainControls m_ui;
    MainContext m_context;
};

} // namespace quenlark
