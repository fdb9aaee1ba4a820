// Reading the data folder: a full ReloadRecords and the whole start-up beside cat of the
// same files, Show all beside its own scaling from 1000 to 32000 records, and the peak
// memory of a start-up process beside the records' size on disk.
#include "Bench.h"
#include "BenchApp.h"

#include "base/FileListing.h"
#include "widgets/TopicListBox.h"
#include "store/FolderFollower.h"
#include "store/StoreCommands.h"

#include <QCoreApplication>
#include <QFile>
#include <cmath>
#include <cstdio>

using namespace quenlark;

namespace bench = quenlark::bench;

namespace {

// cat of every record file of the folder into nothing: the floor of any reading.
std::function<void()> catFolder(const QString& folder)
{
    return [folder] {
        bench::runTool(QStringLiteral("find"),
                       {folder, QStringLiteral("-maxdepth"), QStringLiteral("1"), QStringLiteral("-type"),
                        QStringLiteral("f"), QStringLiteral("-exec"), QStringLiteral("cat"),
                        QStringLiteral("{}"), QStringLiteral("+")});
    };
}

// Empties the system's page cache (and its cached folders and file nodes), so that the
// next reading comes from the disk itself. False where that is not allowed (it needs root).
bool dropPageCache()
{
    bench::runTool(QStringLiteral("sync"), {});
    QFile control(QStringLiteral("/proc/sys/vm/drop_caches"));
    if (!control.open(QIODevice::WriteOnly))
        return false;
    return control.write("3\n") == 2 && control.flush();
}

// The same files read with sixteen reads in flight, 500 names to a cat: the floor of a
// reading from a cold disk that keeps it busy.
std::function<void()> parallelCatFolder(const QString& folder)
{
    return [folder] {
        bench::runTool(QStringLiteral("sh"),
                       {QStringLiteral("-c"),
                        QStringLiteral("cd \"$1\" && ls | xargs -P 16 -n 500 cat > /dev/null"),
                        QStringLiteral("sh"), folder});
    };
}

} // namespace

QUENLARK_BENCH(benchReadingCold, "store: the start from a cold page cache")
{
    // Each timed run, and each run of a floor, starts with the page cache dropped.
    if (!dropPageCache()) {
        std::fprintf(stderr, "store cold start skipped: needs root to drop the page cache\n");
        return;
    }
    const auto drop = [] { dropPageCache(); };
    auto& cold = env.pair(
        QStringLiteral("startup_cold_to_full_list_ms"),
        [&] {
            bench::BenchApp fresh(env.corpus);
            fresh.start();
        },
        QStringLiteral("parallel_read_cold_floor_ms"), parallelCatFolder(env.corpus), drop, drop);
    cold.note = QStringLiteral("page cache dropped before every run; floor: ls | xargs -P 16 -n 500 cat");
    env.time(QStringLiteral("cat_folder_cold_ms"), catFolder(env.corpus), drop).note =
        QStringLiteral("page cache dropped before every run; find -exec cat +, one file after another");
}

QUENLARK_BENCH(benchReading, "store: reading the data folder")
{
    const bench::FolderSize size = bench::folderSize(env.corpus);
    bench::BenchApp app(env.corpus);
    app.start();
    // A full reading: the table forgets where its rows came from first.
    auto& reload = env.pair(
        QStringLiteral("reload_records_full_ms"), [&] { ReloadRecords(app.ctx()); },
        QStringLiteral("cat_folder_for_reload_ms"), catFolder(env.corpus), [&] { app.table.clear(); });
    reload.note = QStringLiteral("%1 files read, %2 MB")
                      .arg(app.table.count())
                      .arg(double(size.bytes) / 1e6, 0, 'f', 1);
    auto& unchanged = env.pair(
        QStringLiteral("reload_records_nothing_changed_ms"), [&] { ReloadRecords(app.ctx()); },
        QStringLiteral("reload_records_full_beside_ms"),
        [&] {
            app.table.clear();
            ReloadRecords(app.ctx());
        });
    unchanged.note = QStringLiteral("the folder watcher vouches that nothing changed: the folder listed, no "
                                    "file looked at or read again");
    // Where the watcher cannot vouch (a network folder, or the first refresh after a
    // start), every file's stamp is looked at.
    FolderFollower* follower = app.ctx().follower;
    follower->setWatching(false);
    auto& unwatched = env.pair(
        QStringLiteral("reload_records_nothing_changed_unwatched_ms"), [&] { ReloadRecords(app.ctx()); },
        QStringLiteral("reload_records_full_beside_unwatched_ms"),
        [&] {
            app.table.clear();
            ReloadRecords(app.ctx());
        });
    unwatched.note = QStringLiteral("no folder watcher: every file's stamp looked at, none read again");
    follower->setWatching(true);
    auto& startup = env.pair(
        QStringLiteral("startup_to_full_list_ms"),
        [&] {
            bench::BenchApp fresh(env.corpus);
            fresh.start();
        },
        QStringLiteral("cat_folder_for_startup_ms"), catFolder(env.corpus));
    startup.note = QStringLiteral("%1 files listed").arg(app.ctx().ui.topicList->count());
}

QUENLARK_BENCH(benchShowAll, "store: Show all at 1000 to 32000 records")
{
    bench::BenchApp app(env.corpus);
    app.start();
    const int total = app.table.count();
    std::vector<TableRecord> all;
    for (int row = 0; row < total; ++row)
        all.push_back(app.table.record(row));
    for (const int n : {1000, 4000, 16000, 32000}) {
        if (n > total)
            break;
        const std::vector<TableRecord> rows(all.begin(), all.begin() + n);
        // Each round starts from a table whose list order is to be made afresh (as after
        // a full reading), so the sort is timed with the filling.
        auto& f = env.time(
            QStringLiteral("show_all_%1_ms").arg(n), [&] { ShowAll(app.ctx()); },
            [&] { app.table.replaceAll(rows); });
        f.note = QStringLiteral("list order sorted afresh; %1 us per n log2 n x 1000")
                     .arg(1000.0 * f.medianMs / (double(n) * std::log2(double(n))), 0, 'f', 2);
    }
}

// Run as a child process: one whole start-up, then report the peak resident memory.
static int peakStartupChild(const QString& corpus)
{
    bench::BenchApp app(corpus);
    app.window->show();
    app.start();
    ShowAll(app.ctx());
#ifdef Q_OS_UNIX
    std::printf("%ld\n", bench::peakResidentKb());
#endif
    return 0;
}

QUENLARK_BENCH(benchMemory, "store: peak memory of a start-up process")
{
    std::vector<double> mb;
    for (int i = 0; i < std::max(1, env.runs / 2); ++i) {
        mb.push_back(bench::runChild("peak-startup", env.corpus).trimmed().toDouble() / 1024.0);
    }
    std::sort(mb.begin(), mb.end());
    const double disk = double(bench::folderSize(env.corpus).bytes) / (1024.0 * 1024.0);
    env.add({QStringLiteral("startup_peak_memory_mb"), mb[mb.size() / 2], mb.front(), mb.back(),
             QStringLiteral("MB, not ms: whole process after start-up and Show all; records %1 MB on disk, "
                            "bound 2x + 40 = %2 MB")
                 .arg(disk, 0, 'f', 1)
                 .arg(2 * disk + 40, 0, 'f', 1)});
}

static const bench::RegisterChild peakChild("peak-startup", &peakStartupChild);
