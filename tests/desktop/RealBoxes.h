#pragma once

// The program's own message, question, save and input boxes, shown for real through
// QtDialogs and looked at while they are up.
#include "widgets/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

namespace quenlark::test {

// One row for each kind of box the program shows.
inline void addBoxKindRows()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"message", "question", "save", "input"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Shows the box of 'kind' with 'text' and 'title', calls 'look' with it once it is up,
// then answers it with its default button (an input box is cancelled). False when no
// box came up.
inline bool lookAtRealBox(const QString& kind, const QString& text, const QString& title,
                          const std::function<void(QWidget*)>& look)
{
    bool shown = false;
    std::function<void()> poll = [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || !box->isVisible()) {
            QTimer::singleShot(5, poll);
            return;
        }
        shown = true;
        look(box);
        if (auto* m = qobject_cast<QMessageBox*>(box))
            m->defaultButton() ? m->defaultButton()->click() : m->buttons().first()->click();
        else
            static_cast<QDialog*>(box)->reject();
    };
    QTimer::singleShot(0, poll);
    QtDialogs dialogs;
    if (kind == u"message")
        dialogs.message(nullptr, text, title);
    else if (kind == u"question")
        dialogs.question(nullptr, text, title);
    else if (kind == u"save")
        dialogs.askToSave(nullptr, text, title);
    else
        dialogs.input(nullptr, text, title, Dialogs::Echo::Masked);
    return shown;
}

} // namespace quenlark::test
