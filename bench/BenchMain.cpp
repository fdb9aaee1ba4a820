// The benchmark: generates the reference corpus and times the program's long operations
// beside baselines measured in the same run. Prints a table, or with --json one JSON
// object with stable names.
//
//   quenlark_bench [--records N] [--runs K] [--json] [--only SUBSTRING] [--corpus DIR] [--real-text]
#include "Bench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif
#include <cstdio>
#include <cstdlib>

namespace quenlark::bench {

// A function-local static is built on first call, so Register objects in any file's static
// initialisers can add to it whatever the initialisation order.
std::vector<Case>& registry()
{
    static std::vector<Case> cases;
    return cases;
}

Figure& Env::time(const QString& name, const std::function<void()>& body,
                  const std::function<void()>& prepare)
{
    std::vector<double> ms;
    // runs + 1 passes: pass 0 is a warm-up whose time is dropped, and prepare runs before the
    // timer starts, so its cost is never counted.
    for (int i = 0; i < runs + 1; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer t;
        t.start();
        body();
        const double elapsed = double(t.nsecsElapsed()) / 1e6;
        if (i > 0)
            ms.push_back(elapsed);
    }
    std::sort(ms.begin(), ms.end());
    // In the sorted times, index size/2 is the median for odd counts and the upper middle for even
    // ones: runs 4 keeps indices 0..3 and picks index 2.
    Figure f{name, ms[ms.size() / 2], ms.front(), ms.back(), QString()};
    return add(f);
}

Figure& Env::pair(const QString& name, const std::function<void()>& body, const QString& floorName,
                  const std::function<void()>& floorBody, const std::function<void()>& prepare,
                  const std::function<void()>& floorPrepare)
{
    std::vector<double> ms, floorMs, roundRatios;
    // Each round times the floor first and then the body, so both meet the same machine load;
    // round 0 runs both but is dropped.
    for (int i = 0; i < runs + 1; ++i) {
        if (floorPrepare)
            floorPrepare();
        QElapsedTimer t;
        t.start();
        floorBody();
        const double floorElapsed = double(t.nsecsElapsed()) / 1e6;
        if (prepare)
            prepare();
        t.restart();
        body();
        const double elapsed = double(t.nsecsElapsed()) / 1e6;
        if (i == 0)
            continue;
        ms.push_back(elapsed);
        floorMs.push_back(floorElapsed);
        // A zero floor time gives ratio 0, which both printers treat as no ratio.
        roundRatios.push_back(floorElapsed > 0 ? elapsed / floorElapsed : 0);
    }
    // Takes its vector by value, so roundRatios keeps its round order; the ratio is a median of
    // per-round ratios, not a ratio of medians: floors 10, 20, 30 and bodies 30, 20, 90 give
    // ratios 3, 1, 3, median 3, while the medians give 30/20 = 1.5.
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::sort(floorMs.begin(), floorMs.end());
    std::sort(ms.begin(), ms.end());
    // The floor's figure is added first, so it is listed above the body's; a floor name already
    // used ends the program through add.
    add({floorName, median(floorMs), floorMs.front(), floorMs.back(),
         QStringLiteral("floor of %1").arg(name)});
    Figure f{name, median(ms), ms.front(), ms.back(), QString()};
    ratios.insert(name, Ratio{median(roundRatios), floorName});
    return add(f);
}

FolderSize folderSize(const QString& folder)
{
    FolderSize size;
    const QDir dir(folder);
    // Counts only the folder's own non-hidden files; subfolders and their contents are left out.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files)) {
        ++size.files;
        size.bytes += info.size();
    }
    return size;
}

bool runTool(const QString& program, const QStringList& args, QByteArray* output)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::SeparateChannels);
    if (!output)
        tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(program, args);
    if (!tool.waitForFinished(-1))
        return false;
    if (output)
        *output = tool.readAllStandardOutput();
    // true for any normal exit whatever its exit code, false for a crash.
    return tool.exitStatus() == QProcess::NormalExit;
}

// Figure names are JSON keys, so a second figure of the same name ends the program with status 3;
// the returned reference points into figures and holds only until the next add.
Figure& Env::add(Figure f)
{
    for (const Figure& other : figures) {
        if (other.name == f.name) {
            std::fprintf(stderr, "figure name used twice: %s\n", qPrintable(f.name));
            std::exit(3);
        }
    }
    figures.push_back(std::move(f));
    return figures.back();
}

std::vector<ChildMode>& childModes()
{
    static std::vector<ChildMode> modes;
    return modes;
}

// The peak resident memory of this process in kilobytes. On Linux the high-water mark
// of this program's own address space: getrusage's figure would also count the memory
// the parent benchmark had when it started this child.
long peakResidentKb()
{
#ifdef Q_OS_LINUX
    // A line like "VmHWM:   5120 kB" loses its six-character label, is trimmed, and its first
    // blank-separated field gives 5120; if the file can't be read or lacks the line, getrusage
    // answers instead.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
#endif
#ifdef Q_OS_UNIX
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
#else
    return 0;
#endif
}

QByteArray runChild(const char* mode, const QString& arg)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), QString::fromLatin1(mode), arg});
    // Waits at most 300000 ms and does not check the exit status; whatever the child printed by
    // then is returned.
    child.waitForFinished(300000);
    return child.readAllStandardOutput();
}

} // namespace quenlark::bench

int main(int argc, char* argv[])
{
    using namespace quenlark::bench;
    // Set before QApplication picks its platform plugin, so the benchmark runs without a display;
    // a platform already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList all = QCoreApplication::arguments();
    // A child runs only its mode and returns its status, skipping options and corpus; an unknown
    // mode name exits with 2.
    if (all.size() >= 4 && all[1] == u"--child") {
        for (const ChildMode& mode : childModes()) {
            if (all[2] == QLatin1String(mode.name))
                return mode.run(all[3]);
        }
        return 2;
    }
    Env env;
    bool json = false;
    QString only;
    QString corpus;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        // An option needing a value is ignored when it is the last argument, as are unknown
        // arguments; --runs stays at least 1 so every timing has a median to take.
        if (args[i] == u"--records" && i + 1 < args.size())
            env.records = args[++i].toInt();
        else if (args[i] == u"--runs" && i + 1 < args.size())
            env.runs = std::max(1, args[++i].toInt());
        else if (args[i] == u"--json")
            json = true;
        else if (args[i] == u"--only" && i + 1 < args.size())
            only = args[++i];
        else if (args[i] == u"--corpus" && i + 1 < args.size())
            corpus = args[++i];
        else if (args[i] == u"--real-text")
            env.realText = true;
    }
    auto write = [&env](const QString& folder) {
        if (env.realText)
            writeRealTextCorpus(folder, env.records);
        else
            writeCorpus(folder, env.records);
    };
    QTemporaryDir scratch;
    // Without --corpus a fresh corpus goes into the scratch folder, deleted when main returns; a
    // given folder is written only when missing or empty, and a non-empty one is used as it is,
    // whatever --records or --real-text say now.
    if (corpus.isEmpty()) {
        corpus = scratch.path() + QStringLiteral("/corpus/");
        write(corpus);
    } else if (!QDir(corpus).exists() || QDir(corpus).isEmpty()) {
        write(QDir::cleanPath(corpus) + u'/');
    }
    // cleanPath drops trailing slashes and one '/' is added back, so folder + name works: "data//"
    // becomes "data/".
    env.corpus = QDir::cleanPath(corpus) + u'/';
    const FolderSize size = folderSize(env.corpus);
    // The figures are only as good as the machine was quiet.
    QByteArray load;
    runTool(QStringLiteral("uptime"), {}, &load);

    QTextStream out(stdout);
    if (!json)
        out << QStringLiteral("corpus %1: %2 files, %3 MB (%4); load: %5\n")
                   .arg(env.corpus)
                   .arg(size.files)
                   .arg(double(size.bytes) / 1e6, 0, 'f', 1)
                   .arg(env.realText ? QStringLiteral("real text") : QStringLiteral("reference"))
                   .arg(QString::fromLatin1(load.trimmed()));
    // Cases run in registration order: declaration order within a file, unspecified across files;
    // --only keeps those whose title contains the substring.
    for (const Case& c : registry()) {
        if (!only.isEmpty() && !QString::fromLatin1(c.name).contains(only))
            continue;
        const std::size_t before = env.figures.size();
        c.run(env);
        if (!json) {
            out << "\n" << c.name << "\n";
            for (std::size_t i = before; i < env.figures.size(); ++i) {
                const Figure& f = env.figures[i];
                // A figure without a ratio gets a default Ratio of value 0, leaving the column
                // empty; value 1.37 with floor cp_r_ms prints "1.37x cp_r_ms; ".
                const Ratio r = env.ratios.value(f.name);
                const QString ratio =
                    r.value > 0 ? QStringLiteral("%1x %2; ").arg(r.value, 0, 'f', 2).arg(r.floor) : QString();
                out << QStringLiteral("  %1 %2 (min %3, max %4) %5%6\n")
                           .arg(f.name, -40)
                           .arg(f.medianMs, 10, 'f', 2)
                           .arg(f.minMs, 0, 'f', 2)
                           .arg(f.maxMs, 0, 'f', 2)
                           .arg(ratio, f.note);
            }
            out.flush();
        }
    }
    if (json) {
        QJsonObject root;
        root.insert(QStringLiteral("records"), env.records);
        root.insert(QStringLiteral("runs"), env.runs);
        root.insert(QStringLiteral("files"), size.files);
        root.insert(QStringLiteral("bytes"), double(size.bytes));
        root.insert(QStringLiteral("corpus"),
                    env.realText ? QStringLiteral("real text") : QStringLiteral("reference"));
        root.insert(QStringLiteral("load"), QString::fromLatin1(load.trimmed()));
        QJsonObject figures;
        for (const Figure& f : env.figures) {
            QJsonObject o;
            o.insert(QStringLiteral("median"), f.medianMs);
            o.insert(QStringLiteral("min"), f.minMs);
            o.insert(QStringLiteral("max"), f.maxMs);
            if (!f.note.isEmpty())
                o.insert(QStringLiteral("note"), f.note);
            if (const Ratio r = env.ratios.value(f.name); r.value > 0) {
                o.insert(QStringLiteral("ratio"), r.value);
                o.insert(QStringLiteral("floor"), r.floor);
            }
            // No key is overwritten, since add ends the program on a repeated name.
            figures.insert(f.name, o);
        }
        root.insert(QStringLiteral("figures"), figures);
        out << QJsonDocument(root).toJson(QJsonDocument::Indented);
    }
    return 0;
}
