#pragma once

#include <QObject>
#include <QString>

namespace quenlark {

struct MainContext;

// A start-up report for measuring how long the program takes from being started to
// showing the full list, asked for through the environment and otherwise doing nothing:
//
//   QUENLARK_STARTUP_REPORT=<file>       once the main window is shown with the list
//                                        filled and painted, one line is appended to
//                                        <file>:
//                                        "quenlark-startup shown_ns=<N> records=<R> answered=<A>"
//                                        N: the system clock then, in nanoseconds since
//                                        1970; R: the records read; A: the messages
//                                        answered (below).
//   QUENLARK_STARTUP_REPORT_THEN=exit    a measuring run: each message that start-up
//                                        shows with an OK button alone (the welcome) is
//                                        answered with OK as soon as it is painted, as a
//                                        user clicking at once would, and the program
//                                        ends after the report.
//
// Made before the start-up runs (so that it sees its messages); windowShown() once the
// main window is shown.
class StartupReport : public QObject
{
public:
    explicit StartupReport(MainContext& m);
    ~StartupReport() override;
    StartupReport(const StartupReport&) = delete;
    StartupReport& operator=(const StartupReport&) = delete;

    // Whether a report was asked for.
    bool asked() const { return !m_file.isEmpty(); }
    void windowShown();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void report();

    MainContext& m_context;
    QString m_file;
    bool m_exitAfter = false;
    bool m_shown = false;
    bool m_reported = false;
    int m_answered = 0;
};

} // namespace quenlark
