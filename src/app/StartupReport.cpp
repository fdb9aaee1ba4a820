/*
 * Once a report file is named in the environment, watches every paint event in the application to
 * catch the first painting of the topic list in the shown main window, then appends one line with
 * the clock, the record count and the answered-message count. In the exit mode it also clicks OK
 * on each painted message box whose only button is OK, counting them, and ends the program after
 * the report. The constructor installs the filter, and report() or the destructor removes it.
 */
#include "app/StartupReport.h"

#include "widgets/MainContext.h"
#include "widgets/TopicListBox.h"
#include "store/RecordTable.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <chrono>

namespace quenlark {

StartupReport::StartupReport(MainContext& m) : m_context(m)
{
    m_file = qEnvironmentVariable("QUENLARK_STARTUP_REPORT");
    // Without a file name no filter is installed, so asked() stays false and the object does
    // nothing.
    if (m_file.isEmpty())
        return;
    m_exitAfter = qEnvironmentVariable("QUENLARK_STARTUP_REPORT_THEN") == u"exit";
    qApp->installEventFilter(this);
}

StartupReport::~StartupReport()
{
    if (asked())
        qApp->removeEventFilter(this);
}

void StartupReport::windowShown()
{
    m_shown = true;
}

bool StartupReport::eventFilter(QObject* watched, QEvent* event)
{
    // After the report, every event passes untouched; only paints of widgets are looked at.
    if (m_reported || event->type() != QEvent::Paint || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (m_exitAfter) {
        // A message with an OK button alone, painted: answered once the painting is
        // done, as a user clicking at once would.
        auto* box = qobject_cast<QMessageBox*>(widget->window());
        if (box && box->buttons().size() == 1 && box->button(QMessageBox::Ok) &&
            !box->property("quenlarkAnswering").toBool()) {
            // The property marks a box already queued for answering, so its further paints before
            // the click do not queue a second click.
            box->setProperty("quenlarkAnswering", true);
            QPointer<QMessageBox> answer(box);
            // The zero-delay timer runs after the painting is done; the QPointer skips the click
            // if the box has already gone.
            QTimer::singleShot(0, this, [this, answer] {
                if (answer) {
                    ++m_answered;
                    answer->button(QMessageBox::Ok)->click();
                }
            });
            return false;
        }
    }
    // The list painted in the shown window: reported once the painting is done.
    QWidget* list = m_context.ui.topicList;
    // Paints before windowShown() are ignored, so a list painted while the start-up is still
    // running does not count.
    if (m_shown && list && (widget == list || list->isAncestorOf(widget))) {
        // Set at once, so further paints of the list before the timer fires queue no second
        // report.
        m_reported = true;
        QTimer::singleShot(0, this, [this] { report(); });
    }
    return false;
}

void StartupReport::report()
{
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    QFile out(m_file);
    // If the file cannot be opened the line is dropped, but the filter is still removed and the
    // exit still happens.
    if (out.open(QIODevice::WriteOnly | QIODevice::Append)) {
        out.write("quenlark-startup shown_ns=" + QByteArray::number(qint64(now)) +
                  " records=" + QByteArray::number(m_context.app.table.count()) +
                  " answered=" + QByteArray::number(m_answered) + '\n');
        out.close();
    }
    qApp->removeEventFilter(this);
    if (m_exitAfter)
        m_context.app.endProgram();
}

} // namespace quenlark
