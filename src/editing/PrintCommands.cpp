#include "editing/PrintCommands.h"

#include "app/MainContext.h"
#include "editing/BodyWrap.h"
#include "platform/BusyPointer.h"
#include "platform/Dialogs.h"
#include "platform/ErrorMessage.h"
#include "platform/TextBoxes.h"

#include <QScrollBar>

namespace quenlark {

namespace {

// The body box's text and where the user was in it, to be put back exactly.
struct BodyState
{
    explicit BodyState(MultiLineBox* box)
        : text(box->text()), selStart(box->selStart()), selLength(box->selLength()),
          scroll(box->verticalScrollBar()->value())
    {
    }
    void restore(MultiLineBox* box) const
    {
        box->setText(text);
        box->setSelection(selStart, selLength);
        box->verticalScrollBar()->setValue(scroll);
    }

    QString text;
    int selStart;
    int selLength;
    int scroll;
};

} // namespace

void PrintTopic(MainContext& m)
{
    auto& u = m.ui;
    const QString title = QStringLiteral("Attention!");
    const BodyState kept(u.Text1);
    runTrapped(m.app.dialogs, u.Form1, [&] {
        BusyPointer busy(u.Form1);
        // The body box shows the lines as they are printed.
        u.Text1->setText(wrapBody(kept.text));
        u.Text1->repaint();
        const QString body = u.Text1->text();
        const QString subject = u.Text2->text();
        if (body.isEmpty() && subject.isEmpty()) {
            busy.release();
            m.app.dialogs.message(u.Form1, QStringLiteral("Nothing to print!"), title);
            return;
        }
        m.app.printLines(printedLines(subject, body));
    });
    resetPointer(u.Form1);
    kept.restore(u.Text1);
    m.app.dialogs.message(u.Form1, QStringLiteral("Print process complete"), title);
}

} // namespace quenlark
