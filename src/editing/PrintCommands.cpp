/*
 * Prints the shown record. The body box is rewrapped into printed-length lines and shown that way
 * while printing runs. BodyState takes a snapshot of the box's text, selection and scroll position
 * before anything changes, and puts them back once the trapped block has returned.
 */
#include "editing/PrintCommands.h"

#include "widgets/MainContext.h"
#include "editing/BodyWrap.h"
#include "widgets/BusyPointer.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorMessage.h"
#include "widgets/TextBoxes.h"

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
    // Taken before the rewrap, so restore puts back the user's own unwrapped text rather than the
    // wrapped copy.
    const BodyState kept(u.bodyBox);
    runTrapped(m.app.dialogs, u.mainWindow, [&] {
        BusyPointer busy(u.mainWindow);
        // The body box shows the lines as they are printed.
        u.bodyBox->setText(wrapBody(kept.text));
        u.bodyBox->repaint();
        // Read back from the box, so the printed lines are exactly the wrapped ones on screen.
        const QString body = u.bodyBox->text();
        const QString subject = u.subjectBox->text();
        if (body.isEmpty() && subject.isEmpty()) {
            busy.release();
            m.app.dialogs.message(u.mainWindow, QStringLiteral("Nothing to print!"), title);
            return;
        }
        m.app.printLines(printedLines(subject, body));
    });
    resetPointer(u.mainWindow);
    kept.restore(u.bodyBox);
    m.app.dialogs.message(u.mainWindow, QStringLiteral("Print process complete"), title);
}

} // namespace quenlark
