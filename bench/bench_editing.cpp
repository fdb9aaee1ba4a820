// Saving and deleting one record among the whole corpus, beside a full ReloadRecords in
// the same rounds: each command writes or deletes one file and then brings the table and
// the topic list in step, reading again only the files that changed.
#include "Bench.h"
#include "BenchApp.h"

#include "editing/EditingCommands.h"
#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "store/RecordFile.h"
#include "store/StoreCommands.h"
#include "text/TopicLine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace quenlark;

namespace {

// Views the record of a list row the way a keyboard selection does.
QString viewRow(bench::BenchApp& app, int row)
{
    TopicListBox* list = app.ctx().ui.topicList;
    list->setCurrentRow(-1);
    list->setCurrentRow(row);
    return app.ctx().ui.recordNumberBox->text();
}

void warnOnMessages(bench::BenchApp& app, const char* what)
{
    for (const QString& text : app.dialogs.messages())
        std::fprintf(stderr, "%s: unexpected message: %s\n", what, qPrintable(text));
    app.dialogs.clear();
}

double msOf(const std::function<void()>& body)
{
    QElapsedTimer t;
    t.start();
    body();
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Times 'body' and, right after it on the same folder, a full ReloadRecords (the table
// forgets where its rows came from first), so that both meet the same load of a shared
// machine; the ratio is the median of the per-round ratios. One warm-up round is not
// counted.
void timeBesideReload(bench::Env& env, bench::BenchApp& app, const QString& name,
                      const std::function<void()>& body, const std::function<void()>& prepare)
{
    std::vector<double> ms, reloadMs, ratios;
    for (int i = 0; i < env.runs + 1; ++i) {
        prepare();
        const double op = msOf(body);
        app.table.clear();
        const double reload = msOf([&] { ReloadRecords(app.ctx()); });
        if (i == 0)
            continue;
        ms.push_back(op);
        reloadMs.push_back(reload);
        ratios.push_back(op / reload);
    }
    std::sort(ms.begin(), ms.end());
    std::sort(reloadMs.begin(), reloadMs.end());
    env.add({name.chopped(3) + QStringLiteral("_full_reload_ms"), median(reloadMs), reloadMs.front(),
             reloadMs.back(), QStringLiteral("a full ReloadRecords right after %1").arg(name)});
    env.add({name, median(ms), ms.front(), ms.back(), QStringLiteral("%1 records").arg(app.table.count())});
    env.ratios.insert(name,
                      bench::Ratio{median(ratios), name.chopped(3) + QStringLiteral("_full_reload_ms")});
}

} // namespace

QUENLARK_BENCH(benchEditing, "editing: saving and deleting one record")
{
    QTemporaryDir scratch;
    const QString folder = bench::copyCorpus(env, scratch.path() + QStringLiteral("/data"));
    bench::BenchApp app(folder);
    app.start();
    app.dialogs.clear();
    MainContext& m = app.ctx();

    // A new record: one file goes beforehand (untimed) so the folder keeps its size.
    timeBesideReload(
        env, app, QStringLiteral("save_new_record_ms"), [&] { SaveRecord(m); },
        [&] {
            warnOnMessages(app, "save new");
            QFile::remove(folder + viewRow(app, 0));
            ClearFields(m);
            m.ui.subjectBox->setText(QStringLiteral("A new record"));
            m.ui.bodyBox->setText(QStringLiteral("Typed just now,\r\nover two lines."));
        });

    timeBesideReload(
        env, app, QStringLiteral("save_shown_record_ms"), [&] { SaveRecord(m); },
        [&] {
            warnOnMessages(app, "save shown");
            viewRow(app, 100);
            m.ui.bodyBox->setText(m.ui.bodyBox->text() + QStringLiteral(" Amended."));
            app.dialogs.answerYes();
        });

    // The record deleted by one run comes back before the next, so every delete works
    // on a full folder.
    QString lastName;
    QByteArray lastBytes;
    timeBesideReload(
        env, app, QStringLiteral("delete_record_ms"), [&] { DeleteTopic(m); },
        [&] {
            warnOnMessages(app, "delete");
            if (!lastName.isEmpty()) {
                QFile f(folder + lastName);
                if (f.open(QIODevice::WriteOnly))
                    f.write(lastBytes);
            }
            lastName = viewRow(app, 200);
            QFile f(folder + lastName);
            lastBytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        });
    warnOnMessages(app, "delete");
}
