#pragma once

#include <QString>

class QWidget;

namespace quenlark {

// Every message box, Yes/No question, input box, folder prompt and the system beep go
// through this interface. The program uses QtDialogs; the tests use a scripted one that
// records every message and answers from a queue. 'owner' is the window that shows the
// dialog (it belongs to that window).
class Dialogs
{
public:
    enum class Echo { Normal, Masked };
    enum class SaveChoice { Save, Discard, Cancel };

    virtual ~Dialogs() = default;

    // A message box with one OK button.
    virtual void message(QWidget* owner, const QString& text, const QString& title) = 0;
    // A question with Yes and No buttons, Yes the default. True for Yes.
    virtual bool question(QWidget* owner, const QString& text, const QString& title) = 0;
    // A question with Save, Discard and Cancel buttons before work on screen is dropped:
    // Save is the default (Enter), Escape and the box's own close button mean Cancel.
    virtual SaveChoice askToSave(QWidget* owner, const QString& text, const QString& title) = 0;
    // An input box; Cancel counts as an empty answer.
    virtual QString input(QWidget* owner, const QString& prompt, const QString& title,
                          Echo echo = Echo::Normal) = 0;
    virtual void beep() = 0;
};

} // namespace quenlark
