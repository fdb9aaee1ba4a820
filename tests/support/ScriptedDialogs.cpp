/*
 * Stands in for the program's dialogs in tests: every call is appended to one record, in order,
 * and questions and input boxes take the next queued answer through nextAnswer. Scripted button
 * answers begin with the character U+0001, which lets each kind of dialog tell a button answer
 * from typed text and fail the test on a mismatch.
 */
#include "support/ScriptedDialogs.h"

#include <QTest>

namespace quenlark::test {

void ScriptedDialogs::message(QWidget* owner, const QString& text, const QString& title)
{
    m_shown.append({Kind::Message, text, title, Echo::Normal, owner});
    // A message takes no answer, so the queue is left alone.
    if (onShow)
        onShow(m_shown.last());
}

QString ScriptedDialogs::nextAnswer(const Shown& shown)
{
    // Recorded and passed to onShow before the queue is checked, so even an unanswered dialog
    // appears in the log.
    m_shown.append(shown);
    if (onShow)
        onShow(m_shown.last());
    if (m_answers.isEmpty()) {
        QTest::qFail(qPrintable(QStringLiteral("unexpected dialog without a scripted answer: %1 | %2")
                                    .arg(shown.title, shown.text)),
                     __FILE__, __LINE__);
        // qFail marks the test failed but returns, so the caller gets an empty text: question()
        // then gives No and askToSave() gives Cancel.
        return QString();
    }
    return m_answers.dequeue();
}

bool ScriptedDialogs::question(QWidget* owner, const QString& text, const QString& title)
{
    const QString answer = nextAnswer({Kind::Question, text, title, Echo::Normal, owner});
    if (answer != u"\x01yes" && answer != u"\x01no" && !answer.isEmpty())
        QTest::qFail("a question was answered with an input text", __FILE__, __LINE__);
    return answer == u"\x01yes";
}

Dialogs::SaveChoice ScriptedDialogs::askToSave(QWidget* owner, const QString& text, const QString& title)
{
    const QString answer = nextAnswer({Kind::SaveQuestion, text, title, Echo::Normal, owner});
    if (answer == u"\x01save")
        return SaveChoice::Save;
    if (answer == u"\x01discard")
        return SaveChoice::Discard;
    if (answer != u"\x01cancel" && !answer.isEmpty())
        QTest::qFail("a Save/Discard/Cancel question was answered otherwise", __FILE__, __LINE__);
    return SaveChoice::Cancel;
}

QString ScriptedDialogs::input(QWidget* owner, const QString& prompt, const QString& title, Echo echo)
{
    const QString answer = nextAnswer({Kind::Input, prompt, title, echo, owner});
    if (answer.startsWith(u'\x01'))
        QTest::qFail("an input box was answered with Yes or No", __FILE__, __LINE__);
    return answer;
}

void ScriptedDialogs::beep()
{
    // Beeps are recorded but not passed to onShow.
    m_shown.append({Kind::Beep, QString(), QString(), Echo::Normal, nullptr});
}

QStringList ScriptedDialogs::messages() const
{
    QStringList out;
    for (const Shown& s : m_shown) {
        if (s.kind == Kind::Message)
            out << s.text;
    }
    return out;
}

QStringList ScriptedDialogs::log() const
{
    QStringList out;
    for (const Shown& s : m_shown)
        out << (s.kind == Kind::Beep ? QStringLiteral("<beep>") : s.title + QStringLiteral(" | ") + s.text);
    return out;
}

int ScriptedDialogs::beeps() const
{
    int n = 0;
    for (const Shown& s : m_shown)
        n += s.kind == Kind::Beep;
    return n;
}

} // namespace quenlark::test
