// The two-term search: "Search!" over the table beside grep over the same text, the
// Enter-key search over the record files beside merely reading them, and the peak
// memory of a process that has searched once.
#include "Bench.h"
#include "BenchApp.h"

#include "platform/FileListing.h"
#include "platform/ProgressBar.h"
#include "platform/TextBoxes.h"
#include "platform/TopicListBox.h"
#include "search/SearchCommands.h"
#include "search/SearchIndex.h"
#include "search/SearchRule.h"
#include "store/StoreCommands.h"

#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace quenlark;

namespace {

// Two terms that no record of the corpus holds: every search is a full scan.
const QString kFirst = QStringLiteral("zebra crossing");
const QString kSecond = QStringLiteral("quokka");

void writeSubjectsAndBodies(const RecordTable& table, const QString& path)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return;
    for (int row = 0; row < table.count(); ++row) {
        out.write(table.subject(row).toUtf8());
        out.write("\n");
        out.write(table.body(row).toUtf8());
        out.write("\n");
    }
}

// grep counting the lines that hold either term, letter case ignored.
double timeGrep(bench::Env& env, const QString& name, const QString& file, const QString& locale)
{
    QByteArray count;
    auto& fig = env.time(name, [&] {
        QProcess grep;
        if (!locale.isEmpty()) {
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(QStringLiteral("LC_ALL"), locale);
            grep.setProcessEnvironment(e);
        }
        grep.start(QStringLiteral("grep"),
                   {QStringLiteral("-F"), QStringLiteral("-i"), QStringLiteral("-c"), QStringLiteral("-e"),
                    kFirst, QStringLiteral("-e"), kSecond, file});
        grep.waitForFinished(-1);
        count = grep.readAllStandardOutput().trimmed();
    });
    fig.note = QStringLiteral("grep -F -i -c, LC_ALL=%1, %2 lines hit")
                   .arg(locale.isEmpty() ? QStringLiteral("(as set)") : locale, QString::fromLatin1(count));
    return fig.medianMs;
}

} // namespace

QUENLARK_BENCH(benchSearchButton, "search: Search! over the table, beside grep")
{
    bench::BenchApp app(env.corpus);
    app.start();
    MainControls& ui = app.ctx().ui;
    ui.firstTermBox->setText(kFirst);
    ui.secondTermBox->setText(kSecond);
    ui.orOption->setChecked(true);

    QTemporaryDir scratch;
    const QString text = scratch.path() + QStringLiteral("/subjects_and_bodies.txt");
    writeSubjectsAndBodies(app.table, text);
    // Medians copied out: a later figure may move the earlier ones.
    const double grepUtf8 =
        timeGrep(env, QStringLiteral("grep_same_text_ms"), text, QStringLiteral("C.UTF-8"));
    const double grepC =
        timeGrep(env, QStringLiteral("grep_same_text_c_locale_ms"), text, QStringLiteral("C"));

    auto& search =
        env.time(QStringLiteral("search_button_or_no_match_ms"), [&] { SearchRecords(app.ctx()); });
    search.note = QStringLiteral("%1 listed; %2x grep (C.UTF-8), %3x grep (C)")
                      .arg(ui.topicList->count())
                      .arg(search.medianMs / grepUtf8, 0, 'f', 2)
                      .arg(search.medianMs / grepC, 0, 'f', 2);
    // The scan alone, without the window: both terms over the folded copy.
    SearchIndex index;
    index.update(app.table);
    const SearchRule rule(kFirst, kSecond, false);
    auto& scan = env.time(QStringLiteral("search_scan_only_ms"), [&] { index.listedRows(rule); });
    scan.note = QStringLiteral("%1 MB folded").arg(double(index.bytes()) / 1e6, 0, 'f', 1);
    env.time(
        QStringLiteral("search_fold_table_only_ms"), [&] { index.update(app.table); },
        [&] { app.table.setRow(0, app.table.fileName(0), app.table.subject(0), app.table.body(0)); });
    // Stepping the progress bar once per record, as every scan does.
    env.time(QStringLiteral("progress_steps_only_ms"), [&] {
        ProgressCounter progress(ui.progressBar);
        for (int row = 0; row < app.table.count(); ++row)
            progress.step();
        ui.progressBar->setPosition(0);
    });
    // The first search after a change of the table folds the table again.
    env.time(
        QStringLiteral("search_button_first_after_reload_ms"), [&] { SearchRecords(app.ctx()); },
        [&] { app.table.setRow(0, app.table.fileName(0), app.table.subject(0), app.table.body(0)); });
    ui.andOption->setChecked(true);
    ui.firstTermBox->setText(QStringLiteral("garden"));
    ui.secondTermBox->setText(QStringLiteral("café"));
    auto& hits =
        env.time(QStringLiteral("search_button_and_many_hits_ms"), [&] { SearchRecords(app.ctx()); });
    hits.note = QStringLiteral("garden AND café: %1 listed").arg(ui.topicList->count());
}

QUENLARK_BENCH(benchSearchFiles, "search: Enter-key search over the files, beside reading them")
{
    const double base =
        env.time(QStringLiteral("read_bytes_only_ms"),
                 [&] {
                     for (const QString& name : listFiles(env.corpus, FilePattern::records())) {
                         QFile f(env.corpus + name);
                         if (f.open(QIODevice::ReadOnly))
                             f.readAll();
                     }
                 })
            .medianMs;
    bench::BenchApp app(env.corpus);
    app.ctx().ui.orOption->setChecked(true);
    auto& files = env.time(QStringLiteral("search_enter_key_or_no_match_ms"),
                           [&] { SearchRecordFiles(app.ctx(), kFirst, kSecond); });
    files.note = QStringLiteral("%1 listed; %2x read_bytes_only")
                     .arg(app.ctx().ui.topicList->count())
                     .arg(files.medianMs / base, 0, 'f', 2);
}

// Run as a child process: a start-up, Show all and one "Search!", then the peak memory.
static int peakSearchChild(const QString& corpus)
{
    bench::BenchApp app(corpus);
    app.window->show();
    app.start();
    ShowAll(app.ctx());
    app.ctx().ui.firstTermBox->setText(kFirst);
    SearchRecords(app.ctx());
    std::printf("%ld\n", bench::peakResidentKb());
    return 0;
}

QUENLARK_BENCH(benchSearchMemory, "search: peak memory after a search")
{
    std::vector<double> mb;
    for (int i = 0; i < std::max(1, env.runs / 2); ++i)
        mb.push_back(bench::runChild("peak-search", env.corpus).trimmed().toDouble() / 1024.0);
    std::sort(mb.begin(), mb.end());
    env.add({QStringLiteral("search_peak_memory_mb"), mb[mb.size() / 2], mb.front(), mb.back(),
             QStringLiteral("MB, not ms: start-up, Show all and one Search!")});
}

static const bench::RegisterChild peakSearch("peak-search", &peakSearchChild);
