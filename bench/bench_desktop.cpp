// What staying painted during long work costs: "Show all" and a full-scan "Search!" over
// the corpus on a shown main window, with the windows kept painted (the program as it
// runs) beside the same command with the painting switched off, in paired rounds; and
// the worst single repaint, the whole main window with every topic listed.
#include "Bench.h"
#include "BenchApp.h"

#include "widgets/BusyPointer.h"
#include "base/KeepAlive.h"
#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "search/SearchCommands.h"
#include "store/StoreCommands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <algorithm>

using namespace quenlark;

namespace {

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double timeOnce(const std::function<void()>& body)
{
    QElapsedTimer t;
    t.start();
    body();
    return t.nsecsElapsed() / 1e6;
}

// Runs 'command' with the painting on and off, alternately, and records both medians
// and the median of the paired ratios.
void pairedRounds(bench::Env& env, const QString& name, const std::function<void()>& command)
{
    std::vector<double> on, off, ratios;
    command(); // warm-up
    for (int r = 0; r < env.runs; ++r) {
        BusyPointer::installRepaintHook();
        const double painted = timeOnce(command);
        setKeepAliveHook(nullptr);
        const double unpainted = timeOnce(command);
        on.push_back(painted);
        off.push_back(unpainted);
        ratios.push_back(painted / unpainted);
    }
    BusyPointer::installRepaintHook();
    env.add({name + QStringLiteral("_painted_ms"), median(on), *std::min_element(on.begin(), on.end()),
             *std::max_element(on.begin(), on.end()),
             QStringLiteral("%1x the same without painting (median of %2 paired rounds)")
                 .arg(median(ratios), 0, 'f', 3)
                 .arg(env.runs)});
    env.add({name + QStringLiteral("_unpainted_ms"), median(off), *std::min_element(off.begin(), off.end()),
             *std::max_element(off.begin(), off.end()),
             QStringLiteral("floor: no painting during the work")});
}

} // namespace

QUENLARK_BENCH(benchStayingPainted, "desktop: staying painted during long work, beside not painting")
{
    bench::BenchApp app(env.corpus);
    app.start();
    QWidget* form = app.ctx().ui.mainWindow;
    form->show();
    QCoreApplication::processEvents();
    auto& ui = app.ctx().ui;

    pairedRounds(env, QStringLiteral("show_all"), [&] { ShowAll(app.ctx()); });
    const int listed = ui.topicList->count();

    ui.firstTermBox->setText(QStringLiteral("zebra crossing"));
    ui.secondTermBox->setText(QStringLiteral("quokka"));
    ui.orOption->setChecked(true);
    pairedRounds(env, QStringLiteral("search_or_no_match"), [&] { SearchRecords(app.ctx()); });

    ShowAll(app.ctx());
    auto& whole = env.time(QStringLiteral("repaint_main_window_whole_ms"), [&] { form->repaint(); });
    whole.note = QStringLiteral("%1 topics listed; done at most every 240 ms during work").arg(listed);
}
