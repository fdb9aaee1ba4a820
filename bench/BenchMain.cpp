// The benchmark: generates the reference corpus and times the program's long operations
// beside baselines measured in the same run. Prints a table, or with --json one JSON
// object with stable names.
//
//   quenlark_bench [--records N] [--runs K] [--json] [--only SUBSTRING] [--corpus DIR]
#include "Bench.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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

namespace quenlark::bench {

std::vector<Case>& registry()
{
    static std::vector<Case> cases;
    return cases;
}

Figure& Env::time(const QString& name, const std::function<void()>& body,
                  const std::function<void()>& prepare)
{
    std::vector<double> ms;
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
    Figure f{name, ms[ms.size() / 2], ms.front(), ms.back(), QString()};
    return add(f);
}

Figure& Env::add(Figure f)
{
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
    child.waitForFinished(300000);
    return child.readAllStandardOutput();
}

} // namespace quenlark::bench

int main(int argc, char* argv[])
{
    using namespace quenlark::bench;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList all = QCoreApplication::arguments();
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
    }
    QTemporaryDir scratch;
    if (corpus.isEmpty()) {
        corpus = scratch.path() + QStringLiteral("/corpus/");
        writeCorpus(corpus, env.records);
    } else if (!QDir(corpus).exists() || QDir(corpus).isEmpty()) {
        writeCorpus(QDir::cleanPath(corpus) + u'/', env.records);
    }
    env.corpus = QDir::cleanPath(corpus) + u'/';

    QTextStream out(stdout);
    for (const Case& c : registry()) {
        if (!only.isEmpty() && !QString::fromLatin1(c.name).contains(only))
            continue;
        const std::size_t before = env.figures.size();
        c.run(env);
        if (!json) {
            out << "\n" << c.name << "\n";
            for (std::size_t i = before; i < env.figures.size(); ++i) {
                const Figure& f = env.figures[i];
                out << QStringLiteral("  %1 %2 (min %3, max %4) %5\n")
                           .arg(f.name, -40)
                           .arg(f.medianMs, 10, 'f', 2)
                           .arg(f.minMs, 0, 'f', 2)
                           .arg(f.maxMs, 0, 'f', 2)
                           .arg(f.note);
            }
            out.flush();
        }
    }
    if (json) {
        QJsonObject root;
        root.insert(QStringLiteral("records"), env.records);
        root.insert(QStringLiteral("runs"), env.runs);
        QJsonObject figures;
        for (const Figure& f : env.figures) {
            QJsonObject o;
            o.insert(QStringLiteral("median"), f.medianMs);
            o.insert(QStringLiteral("min"), f.minMs);
            o.insert(QStringLiteral("max"), f.maxMs);
            if (!f.note.isEmpty())
                o.insert(QStringLiteral("note"), f.note);
            figures.insert(f.name, o);
        }
        root.insert(QStringLiteral("figures"), figures);
        out << QJsonDocument(root).toJson(QJsonDocument::Indented);
    }
    return 0;
}
