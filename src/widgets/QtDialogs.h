#pragma once

#include "widgets/Dialogs.h"

namespace quenlark {

// The real dialogs: the toolkit's own message boxes and input boxes, so that screen
// readers announce them with their title and text.
class QtDialogs final : public Dialogs
{
public:
    void message(QWidget* owner, const QString& text, const QString& title) override;
    bool question(QWidget* owner, const QString& text, const QString& title) override;
    SaveChoice askToSave(QWidget* owner, const QString& text, const QString& title) override;
    QString input(QWidget* owner, const QString& prompt, const QString& title, Echo echo) override;
    void beep() override;
};

} // namespace quenlark
