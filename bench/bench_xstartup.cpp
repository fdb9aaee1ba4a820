// The whole program started on a real X server (Xvfb), from exec to the main window shown
// with the full list painted, beside cat of the same folder, in paired rounds. The
// program tells when its list is painted through its start-up report
// (QUENLARK_STARTUP_REPORT, see src/app/StartupReport.h), answering the welcome message
// at once as a user clicking OK would; the time is taken from the system clock just
// before the program is started to the moment in its report. Skipped, with the reason,
// where no Xvfb is installed. QUENLARK_BENCH_PROGRAM names another build of the program
// to start instead (one that gives the same report), for figures side by side.
#include "Bench.h"

#include "location/DataLocationFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace quenlark;

namespace {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// An X server of its own for the benchmark, on a display it chooses itself.
class XServer
{
public:
    bool start(QString& why)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty()) {
            why = QStringLiteral("no Xvfb installed");
            return false;
        }
        m_server.start(program, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                 QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                 QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QByteArray said;
        while (!said.contains('\n') && m_server.waitForReadyRead(20000))
            said += m_server.readAllStandardOutput();
        bool ok = false;
        const int number = said.trimmed().toInt(&ok);
        if (!ok) {
            why = QStringLiteral("Xvfb did not start: ") +
                  QString::fromLocal8Bit(m_server.readAllStandardError());
            return false;
        }
        display = QStringLiteral(":%1").arg(number);
        return true;
    }
    ~XServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            m_server.waitForFinished(5000);
        }
    }
    QString display;

private:
    QProcess m_server;
};

QString programPath()
{
    const QString other = qEnvironmentVariable("QUENLARK_BENCH_PROGRAM");
    return other.isEmpty() ? QStringLiteral(QUENLARK_PROGRAM) : other;
}

// One start of the program to its full list; the milliseconds from exec to the list
// painted, or a negative number when it did not report.
double startOnce(const QProcessEnvironment& environment, const QString& report, QString& why)
{
    QFile::remove(report);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    const qint64 started = nowNs();
    program.start(programPath(), {});
    if (!program.waitForFinished(180000)) {
        program.kill();
        program.waitForFinished();
        why = QStringLiteral("the program did not end after its report");
        return -1;
    }
    QFile file(report);
    const QByteArray line = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    const qsizetype at = line.indexOf("shown_ns=");
    if (!line.startsWith("quenlark-startup ") || at < 0) {
        why = QStringLiteral("no start-up report");
        return -1;
    }
    const qint64 shown = line.mid(at + 9).split(' ').value(0).toLongLong();
    return double(shown - started) / 1e6;
}

} // namespace

QUENLARK_BENCH(benchStartOnX, "xstartup: the program started on an X server to its full list")
{
    QString why;
    XServer server;
    if (!server.start(why)) {
        std::fprintf(stderr, "xstartup skipped: %s\n", qPrintable(why));
        return;
    }
    QTemporaryDir home;
    const QString config = home.path() + QStringLiteral("/config");
    QDir().mkpath(config + QStringLiteral("/quenlark"));
    DataLocationFile(config + QStringLiteral("/quenlark/quenlark_data_location.dat"))
        .writeFolderPath(env.corpus);
    const QString runtime = home.path() + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString report = home.path() + QStringLiteral("/report");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), server.display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QUENLARK_STARTUP_REPORT"), report);
    environment.insert(QStringLiteral("QUENLARK_STARTUP_REPORT_THEN"), QStringLiteral("exit"));

    std::vector<double> ms, floorMs, ratios;
    for (int round = 0; round < env.runs + 1; ++round) {
        const auto t = std::chrono::steady_clock::now();
        bench::runTool(QStringLiteral("find"),
                       {env.corpus, QStringLiteral("-maxdepth"), QStringLiteral("1"), QStringLiteral("-type"),
                        QStringLiteral("f"), QStringLiteral("-exec"), QStringLiteral("cat"),
                        QStringLiteral("{}"), QStringLiteral("+")});
        const double floorElapsed =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
        const double elapsed = startOnce(environment, report, why);
        if (elapsed < 0) {
            std::fprintf(stderr, "xstartup stopped: %s\n", qPrintable(why));
            return;
        }
        if (round == 0)
            continue; // warm-up: the files come from the page cache in every timed round
        ms.push_back(elapsed);
        floorMs.push_back(floorElapsed);
        ratios.push_back(elapsed / floorElapsed);
    }
    const QString name = QStringLiteral("x_startup_to_full_list_ms");
    const QString floorName = QStringLiteral("cat_folder_for_x_startup_ms");
    env.add({floorName, median(floorMs), *std::min_element(floorMs.begin(), floorMs.end()),
             *std::max_element(floorMs.begin(), floorMs.end()), QStringLiteral("floor of %1").arg(name)});
    env.ratios.insert(name, bench::Ratio{median(ratios), floorName});
    env.add({name, median(ms), *std::min_element(ms.begin(), ms.end()),
             *std::max_element(ms.begin(), ms.end()),
             QStringLiteral(
                 "exec to the list painted on %1, the welcome answered at once; %2 files in the folder; %3")
                 .arg(server.display)
                 .arg(bench::folderSize(env.corpus).files)
                 .arg(programPath())});
}
