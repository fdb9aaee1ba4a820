// Reading the data folder: the bytes alone (baseline), ReloadRecords, ShowAll into the
// real topic list, the whole start-up, and the peak memory of a start-up process.
#include "Bench.h"
#include "BenchApp.h"

#include "platform/FileListing.h"
#include "store/StoreCommands.h"

#include <QCoreApplication>
#include <QFile>

using namespace quenlark;

QUENLARK_BENCH(benchReading, "store: reading the data folder")
{
    qint64 bytes = 0;
    auto& base = env.time(QStringLiteral("read_bytes_only_ms"), [&] {
        bytes = 0;
        for (const QString& name : listFiles(env.corpus, FilePattern::records())) {
            QFile f(env.corpus + name);
            if (f.open(QIODevice::ReadOnly))
                bytes += f.readAll().size();
        }
    });
    base.note = QStringLiteral("%1 MB in %2 files").arg(double(bytes) / 1e6, 0, 'f', 1).arg(env.records);

    bench::BenchApp app(env.corpus);
    auto& reload = env.time(QStringLiteral("reload_records_ms"), [&] { ReloadRecords(app.ctx()); });
    reload.note = QStringLiteral("%1x read_bytes_only").arg(reload.medianMs / base.medianMs, 0, 'f', 2);
    env.time(QStringLiteral("show_all_ms"), [&] { ShowAll(app.ctx()); });
    env.time(QStringLiteral("startup_to_full_list_ms"), [&] {
        bench::BenchApp fresh(env.corpus);
        fresh.start();
    });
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
    env.add({QStringLiteral("startup_peak_memory_mb"), mb[mb.size() / 2], mb.front(), mb.back(),
             QStringLiteral("MB, not ms: whole process after start-up and Show all")});
}

static const bench::RegisterChild peakChild("peak-startup", &peakStartupChild);
