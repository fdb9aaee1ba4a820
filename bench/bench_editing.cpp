// Saving and deleting one record among the whole corpus, beside ReloadRecords alone in
// the same run: each command writes or deletes one file and then rebuilds the table and
// the topic list, so it should cost little more than the rebuild.
#include "Bench.h"
#include "BenchApp.h"

#include "editing/EditingCommands.h"
#include "platform/TextBoxes.h"
#include "platform/TopicListBox.h"
#include "store/RecordFile.h"
#include "store/StoreCommands.h"
#include "store/TopicLine.h"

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

// Times 'body' and, right after it on the same folder, ReloadRecords alone, so that both
// meet the same load of a shared machine; the note gives the median of the per-run
// ratios. One warm-up run is not counted.
void timeBesideReload(bench::Env& env, bench::BenchApp& app, const QString& name,
                      const std::function<void()>& body, const std::function<void()>& prepare)
{
    std::vector<double> ms, reloadMs, ratios;
    for (int i = 0; i < env.runs + 1; ++i) {
        prepare();
        const double op = msOf(body);
        const double reload = msOf([&] { ReloadRecords(app.ctx()); });
        if (i == 0)
            continue;
        ms.push_back(op);
        reloadMs.push_back(reload);
        ratios.push_back(op / reload);
    }
    std::sort(ms.begin(), ms.end());
    env.add({name, median(ms), ms.front(), ms.back(),
             QStringLiteral("%1x reload_records beside it (median ratio; reload median %2 ms)")
                 .arg(median(ratios), 0, 'f', 2)
                 .arg(median(reloadMs), 0, 'f', 1)});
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

    env.time(QStringLiteral("editing_reload_records_ms"), [&] { ReloadRecords(m); }).note =
        QStringLiteral("%1 records").arg(app.table.count());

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
