#pragma once

#include <QMessageBox>

namespace quenlark {

// A question with Yes and No buttons that behaves like the classic Yes/No box: there is
// no way out but the two buttons, so Escape and the window's close button do nothing
// (the toolkit's own box would count them as No, and a No can mean "save a new copy" or
// "stop"). Enter takes the default button, Yes unless told otherwise.
class YesNoBox : public QMessageBox
{
    Q_OBJECT
public:
    YesNoBox(QWidget* owner, const QString& text, const QString& title,
             StandardButton defaultButton = QMessageBox::Yes);

    // Shows the box and waits for Yes or No. True for Yes.
    bool ask();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool m_answered = false;
};

} // namespace quenlark
