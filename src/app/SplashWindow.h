#pragma once

#include <QWidget>

class QLabel;

namespace quenlark {

struct SplashControls
{
    QLabel* messageLabel = nullptr;
};

// The splash window: tells the user the program is busy while the start-up
// decrypts and reads the records. The start-up's boxes are owned by it while it is up.
class SplashWindow : public QWidget
{
    Q_OBJECT
public:
    explicit SplashWindow(QWidget* parent = nullptr);

    // Shows the window without waiting and brings it to the front.
    void showInFront();

private:
    SplashControls m_ui;
};

} // namespace quenlark
