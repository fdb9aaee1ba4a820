// Following the data folder while another program changes it: what watching costs while
// nothing changes, and how soon a burst of 2000 added records (a sync tool catching up)
// is in the record table, beside a ReloadRecords of the same folder.
#include "Bench.h"
#include "BenchApp.h"

#include "store/FolderFollower.h"
#include "store/StoreCommands.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace quenlark;

namespace {

struct Usage
{
    double cpuMs = 0;
    long wakeups = 0; // the times the process gave up the processor to wait
};

Usage usageNow()
{
    Usage u;
#ifdef Q_OS_UNIX
    rusage r{};
    getrusage(RUSAGE_SELF, &r);
    u.cpuMs = (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e3 + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e3;
    u.wakeups = r.ru_nvcsw;
#endif
    return u;
}

// Runs the event loop for 'ms' milliseconds of wall time and returns what it cost.
Usage idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    const Usage before = usageNow();
    loop.exec();
    const Usage after = usageNow();
    return {after.cpuMs - before.cpuMs, after.wakeups - before.wakeups};
}

// Waits (in the event loop) until the table holds 'count' records.
bool waitForCount(const RecordTable& table, int count)
{
    QDeadlineTimer until(120000);
    while (table.count() != count && !until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (table.count() != count)
        qWarning("the table holds %d records, not %d", table.count(), count);
    return table.count() == count;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bench::Figure figure(const char* name, const std::vector<double>& v, const QString& note)
{
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    return {QLatin1String(name), median(v), *low, *high, note};
}

} // namespace

QUENLARK_BENCH(benchFollowIdle, "sync: following the folder while nothing changes")
{
    bench::BenchApp app(env.corpus);
    app.window->show();
    app.start();
    FolderFollower* follower = app.ctx().follower;
    const int idleMs = 3000;
    idle(1000); // what the start-up left for the event loop (painting, layout)
    std::vector<double> watchingCpu, watchingWakeups, offCpu, offWakeups;
    for (int i = 0; i < env.runs; ++i) {
        // Paired rounds: watching the folder, then the same idle time without a watch.
        follower->setWatching(true);
        const Usage on = idle(idleMs);
        follower->setWatching(false);
        const Usage off = idle(idleMs);
        watchingCpu.push_back(on.cpuMs);
        watchingWakeups.push_back(double(on.wakeups));
        offCpu.push_back(off.cpuMs);
        offWakeups.push_back(double(off.wakeups));
    }
    follower->setWatching(true);
    env.add(figure("idle_cpu_watching_ms", watchingCpu,
                   QStringLiteral("CPU ms over %1 s idle with %2 records watched; not watching: %3 ms")
                       .arg(idleMs / 1000)
                       .arg(app.table.count())
                       .arg(median(offCpu), 0, 'f', 1)));
    env.add(figure("idle_wakeups_watching", watchingWakeups,
                   QStringLiteral("wake-ups (not ms) over %1 s idle; not watching: %2")
                       .arg(idleMs / 1000)
                       .arg(median(offWakeups), 0, 'f', 0)));
}

QUENLARK_BENCH(benchFollowBurst, "sync: a burst of 2000 added records reaches the table")
{
    // The table holds at most 32000 records, so the folder starts with all but the last
    // 2000 records of the corpus, and the burst brings those: afterwards the folder holds
    // the whole corpus. They are held in memory, so that writing them is all the other
    // program does.
    QTemporaryDir scratch;
    const QString folder = bench::copyCorpus(env, scratch.path() + QStringLiteral("/data"));
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    const int burst = int(qMin<qsizetype>(2000, names.size() / 2));
    std::vector<std::pair<QString, QByteArray>> added;
    for (const QString& name : names.mid(names.size() - burst)) {
        QFile f(folder + name);
        if (f.open(QIODevice::ReadOnly))
            added.emplace_back(name, f.readAll());
    }
    const int base = int(names.size()) - burst;

    bench::BenchApp app(folder);
    app.window->show();
    app.start();
    std::vector<double> sinceLast, sinceFirst, writer, reload, ratio;
    for (int round = 0; round < env.runs + 1; ++round) {
        for (const auto& [name, bytes] : added)
            QFile::remove(folder + name);
        if (!waitForCount(app.table, base))
            qFatal("the removal of the added records did not reach the table");

        QElapsedTimer first;
        first.start();
        for (const auto& [name, bytes] : added) {
            QFile f(folder + name);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                qFatal("cannot write an added record");
        }
        const double written = double(first.nsecsElapsed()) / 1e6;
        QElapsedTimer last;
        last.start();
        if (!waitForCount(app.table, base + burst))
            qFatal("the burst did not reach the table");
        const double reflected = double(last.nsecsElapsed()) / 1e6;
        const double reflectedFromFirst = double(first.nsecsElapsed()) / 1e6;

        QElapsedTimer t;
        t.start();
        ReloadRecords(app.ctx());
        const double reloadMs = double(t.nsecsElapsed()) / 1e6;
        if (round == 0)
            continue; // warm-up
        sinceLast.push_back(reflected);
        sinceFirst.push_back(reflectedFromFirst);
        writer.push_back(written);
        reload.push_back(reloadMs);
        ratio.push_back(reflected / reloadMs);
    }
    auto add = [&](const char* name, const std::vector<double>& v, const QString& note) {
        env.add(figure(name, v, note));
    };
    add("burst_2000_writer_ms", writer, QStringLiteral("the other program writing %1 files").arg(burst));
    add("reload_records_after_burst_ms", reload,
        QStringLiteral("ReloadRecords of the folder after the burst (%1 records)").arg(base + burst));
    add("burst_2000_reflected_ms", sinceLast,
        QStringLiteral("last file written -> table holds it; %1x ReloadRecords (median of paired rounds)")
            .arg(median(ratio), 0, 'f', 2));
    add("burst_2000_reflected_from_first_ms", sinceFirst,
        QStringLiteral("first file written -> table holds all"));
}
