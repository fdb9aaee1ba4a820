#pragma once

#include "widgets/Dialogs.h"

#include <QList>
#include <QQueue>
#include <QStringList>
#include <functional>

namespace quenlark::test {

// The tests' dialogs: every dialog shown is recorded in order (kind, text, title), and
// questions and input boxes are answered from a queue the test fills. A dialog that
// needs an answer when none is queued fails the test at once and is answered with No or
// an empty text, so nothing hangs.
class ScriptedDialogs final : public Dialogs
{
public:
    enum class Kind { Message, Question, SaveQuestion, Input, Beep };
    struct Shown
    {
        Kind kind;
        QString text; // message text or input prompt
        QString title;
        Echo echo = Echo::Normal;
        QWidget* owner = nullptr;
    };

    void message(QWidget* owner, const QString& text, const QString& title) override;
    bool question(QWidget* owner, const QString& text, const QString& title) override;
    SaveChoice askToSave(QWidget* owner, const QString& text, const QString& title) override;
    QString input(QWidget* owner, const QString& prompt, const QString& title, Echo echo) override;
    void beep() override;

    // Queue answers, in the order the dialogs will ask.
    void answerYes() { m_answers.enqueue(QStringLiteral("\x01yes")); }
    void answerNo() { m_answers.enqueue(QStringLiteral("\x01no")); }
    void answerSave() { m_answers.enqueue(QStringLiteral("\x01save")); }
    void answerDiscard() { m_answers.enqueue(QStringLiteral("\x01discard")); }
    void answerCancel() { m_answers.enqueue(QStringLiteral("\x01cancel")); }
    void answerInput(const QString& text) { m_answers.enqueue(text); }
    int pendingAnswers() const { return int(m_answers.size()); }

    const QList<Shown>& shown() const { return m_shown; }
    // The texts of the message boxes alone, in order.
    QStringList messages() const;
    // Every dialog as "title | text" (beeps as "<beep>"), in order.
    QStringList log() const;
    int beeps() const;
    void clear() { m_shown.clear(); }

    // Called as each dialog is shown, before it returns: lets a test look at the
    // windows at that moment.
    std::function<void(const Shown&)> onShow;

private:
    QString nextAnswer(const Shown& shown);

    QList<Shown> m_shown;
    QQueue<QString> m_answers;
};

} // namespace quenlark::test
