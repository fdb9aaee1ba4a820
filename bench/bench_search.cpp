// The two-term search: "Search!" over the table beside grep over the same text (a term
// that matches often, one that matches rarely, one that never matches though its letters
// are common), the first search after a start-up and after a save, the Enter-key search
// over the record files beside grep -rlFi of the folder, and the peak memory of a
// process that has searched once.
#include "Bench.h"
#include "BenchApp.h"

#include "editing/EditingCommands.h"
#include "base/FileListing.h"
#include "widgets/TextBoxes.h"
#include "widgets/TopicListBox.h"
#include "search/SearchCommands.h"
#include "search/SearchIndex.h"
#include "search/SearchRule.h"
#include "store/FolderFollower.h"
#include "store/StoreCommands.h"
#include "text/TopicLine.h"

#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <string_view>

using namespace quenlark;

namespace {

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

// grep counting the lines that hold the term, letter case ignored, in a UTF-8 locale.
std::function<void()> grepCount(const QString& term, const QString& file, QByteArray* count)
{
    return [=] {
        QProcess grep;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        grep.setProcessEnvironment(e);
        grep.start(QStringLiteral("grep"), {QStringLiteral("-F"), QStringLiteral("-i"), QStringLiteral("-c"),
                                            QStringLiteral("-e"), term, file});
        grep.waitForFinished(-1);
        if (count)
            *count = grep.readAllStandardOutput().trimmed();
    };
}

void searchFor(bench::BenchApp& app, const QString& term)
{
    MainControls& ui = app.ctx().ui;
    ui.firstTermBox->setText(term);
    ui.secondTermBox->setText(QString());
    ui.orOption->setChecked(true);
}

} // namespace

QUENLARK_BENCH(benchSearchButton, "search: Search! over the table, beside grep")
{
    const bench::Terms terms = bench::searchTerms(env);
    QTemporaryDir scratch;
    const QString folder = bench::copyCorpus(env, scratch.path() + QStringLiteral("/data"));
    bench::BenchApp app(folder);
    app.start();
    app.dialogs.clear();
    MainControls& ui = app.ctx().ui;
    const QString text = scratch.path() + QStringLiteral("/subjects_and_bodies.txt");
    writeSubjectsAndBodies(app.table, text);

    const std::pair<const char*, QString> cases[] = {
        {"frequent", terms.frequent}, {"rare", terms.rare}, {"never", terms.never}};
    for (const auto& [kind, term] : cases) {
        QByteArray count;
        searchFor(app, term);
        auto& f = env.pair(
            QStringLiteral("search_button_%1_ms").arg(QLatin1String(kind)), [&] { SearchRecords(app.ctx()); },
            QStringLiteral("grep_c_%1_ms").arg(QLatin1String(kind)), grepCount(term, text, &count));
        f.note = QStringLiteral("\"%1\": %2 listed; grep: %3 lines")
                     .arg(term)
                     .arg(ui.topicList->count())
                     .arg(QString::fromLatin1(count));
    }

    // The first search after a save: the saved record's folded copy is made when the row
    // is stored, so the search folds nothing.
    searchFor(app, terms.never);
    auto& afterSave = env.pair(
        QStringLiteral("search_button_first_after_save_ms"), [&] { SearchRecords(app.ctx()); },
        QStringLiteral("grep_c_never_beside_save_ms"), grepCount(terms.never, text, nullptr),
        [&] {
            ShowAll(app.ctx());
            ui.topicList->setCurrentRow(-1);
            ui.topicList->setCurrentRow(100);
            ui.bodyBox->setText(ui.bodyBox->text() + QStringLiteral(" Amended."));
            app.dialogs.answerYes();
            SaveRecord(app.ctx());
            app.dialogs.clear();
            searchFor(app, terms.never);
        });
    afterSave.note = QStringLiteral("a record saved (untimed) before each search");

    // The first search after a start-up, in a window just started.
    std::unique_ptr<bench::BenchApp> fresh;
    auto& afterStart = env.pair(
        QStringLiteral("search_button_first_after_startup_ms"), [&] { SearchRecords(fresh->ctx()); },
        QStringLiteral("grep_c_never_beside_startup_ms"), grepCount(terms.never, text, nullptr),
        [&] {
            fresh.reset();
            fresh = std::make_unique<bench::BenchApp>(folder);
            fresh->start();
            searchFor(*fresh, terms.never);
        });
    afterStart.note = QStringLiteral("a start-up (untimed) before each search");
    fresh.reset();

    // The scan alone, without the window.
    SearchIndex index;
    index.update(app.table);
    const SearchRule rule(terms.never, QString(), false);
    auto& scan = env.time(QStringLiteral("search_scan_only_never_ms"), [&] { index.listedRows(rule); });
    scan.note = QStringLiteral("%1 MB folded").arg(double(index.bytes()) / 1e6, 0, 'f', 1);
    for (const auto& [kind, term] : cases) {
        if (term == terms.never)
            continue;
        const SearchRule only(term, QString(), false);
        auto& alone = env.time(QStringLiteral("search_scan_only_%1_ms").arg(QLatin1String(kind)),
                               [&] { index.listedRows(only); });
        alone.note = QStringLiteral("\"%1\"").arg(term);
    }
}

// A folder search by an outside tool, in a UTF-8 locale; the files it lists, counted.
static std::function<void()> listingTool(const QString& program, const QStringList& args, qsizetype* listed)
{
    return [=] {
        QProcess tool;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        tool.setProcessEnvironment(e);
        tool.start(program, args);
        tool.waitForFinished(-1);
        if (listed)
            *listed = tool.readAllStandardOutput().count('\n');
    };
}

// The two listing floors of the Enter-key search, over the same folder and term.
static std::function<void()> grepListing(const QString& term, const QString& folder, qsizetype* listed)
{
    return listingTool(QStringLiteral("grep"), {QStringLiteral("-rlFi"), QStringLiteral("-e"), term, folder},
                       listed);
}

static std::function<void()> rgListing(const QString& term, const QString& folder, qsizetype* listed)
{
    return listingTool(QStringLiteral("rg"),
                       {QStringLiteral("--no-config"), QStringLiteral("-uuu"), QStringLiteral("-l"),
                        QStringLiteral("-F"), QStringLiteral("-i"), QStringLiteral("-e"), term, folder},
                       listed);
}

QUENLARK_BENCH(benchSearchFiles, "search: Enter-key search over the files, beside grep -rlFi")
{
    const bench::Terms terms = bench::searchTerms(env);
    bench::BenchApp app(env.corpus);
    // Started, as the program always is before a search: the table read from the folder
    // answers for every file unchanged since.
    app.start();
    app.dialogs.clear();
    app.ctx().ui.orOption->setChecked(true);
    // grep reads every file as UTF-8: in the real-text corpus it cannot match an accented
    // letter of a Windows-1252 file, which the program reads and finds, so it may list
    // fewer files (the notes give both counts). rg (when installed) searches with all
    // cores, as the program's workers do.
    const bool haveRg = !QStandardPaths::findExecutable(QStringLiteral("rg")).isEmpty();
    const std::pair<const char*, QString> cases[] = {
        {"frequent", terms.frequent}, {"rare", terms.rare}, {"never", terms.never}};
    for (const auto& [kind, term] : cases) {
        qsizetype grepListed = 0;
        auto& files = env.pair(
            QStringLiteral("search_enter_key_%1_ms").arg(QLatin1String(kind)),
            [&] { SearchRecordFiles(app.ctx(), term, QString()); },
            QStringLiteral("grep_rlfi_%1_ms").arg(QLatin1String(kind)),
            grepListing(term, env.corpus, &grepListed));
        files.note = QStringLiteral("\"%1\": %2 listed; grep lists %3 files")
                         .arg(term)
                         .arg(app.ctx().ui.topicList->count())
                         .arg(grepListed);
        if (!haveRg)
            continue;
        qsizetype rgListed = 0;
        auto& beside = env.pair(
            QStringLiteral("search_enter_key_%1_beside_rg_ms").arg(QLatin1String(kind)),
            [&] { SearchRecordFiles(app.ctx(), term, QString()); },
            QStringLiteral("rg_lfi_%1_ms").arg(QLatin1String(kind)), rgListing(term, env.corpus, &rgListed));
        beside.note = QStringLiteral("\"%1\": %2 listed; rg lists %3 files")
                          .arg(term)
                          .arg(app.ctx().ui.topicList->count())
                          .arg(rgListed);
    }
    // The figures above are with the folder watcher naming every change since the start,
    // so only named files are looked at. Where the file system tells no changes (a
    // network folder), every file's stamp is looked at: that case beside the same floors.
    if (FolderFollower* follower = app.ctx().follower)
        follower->setWatching(false);
    for (const auto& [kind, term] : cases) {
        if (std::string_view(kind) == "rare")
            continue;
        const bool rg = haveRg;
        qsizetype listed = 0;
        auto& unwatched = env.pair(
            QStringLiteral("search_enter_key_%1_unwatched_ms").arg(QLatin1String(kind)),
            [&] { SearchRecordFiles(app.ctx(), term, QString()); },
            QStringLiteral("%1_lfi_%2_beside_unwatched_ms").arg(rg ? u"rg" : u"grep_r", QLatin1String(kind)),
            rg ? rgListing(term, env.corpus, &listed) : grepListing(term, env.corpus, &listed));
        unwatched.note = QStringLiteral("\"%1\": %2 listed, no folder watcher (every stamp looked at)")
                             .arg(term)
                             .arg(app.ctx().ui.topicList->count());
    }
    if (FolderFollower* follower = app.ctx().follower)
        follower->setWatching(true);
}

// Run as a child process: a start-up, Show all and one "Search!", then the peak memory.
static int peakSearchChild(const QString& corpus)
{
    bench::BenchApp app(corpus);
    app.window->show();
    app.start();
    ShowAll(app.ctx());
    app.ctx().ui.firstTermBox->setText(QStringLiteral("garden"));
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
    const double disk = double(bench::folderSize(env.corpus).bytes) / (1024.0 * 1024.0);
    env.add({QStringLiteral("search_peak_memory_mb"), mb[mb.size() / 2], mb.front(), mb.back(),
             QStringLiteral("MB, not ms: start-up, Show all and one Search!; records %1 MB on disk, "
                            "bound 2.5x + 40 = %2 MB")
                 .arg(disk, 0, 'f', 1)
                 .arg(2.5 * disk + 40, 0, 'f', 1)});
}

static const bench::RegisterChild peakSearch("peak-search", &peakSearchChild);
