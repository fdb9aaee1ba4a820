// The copy tool: copying every record of the corpus into an empty folder with the
// program's own copy (each file atomic, modification time kept) beside the system's
// cp -p of the same files, measured in the same run.
#include "Bench.h"

#include "copytool/CopyProcess.h"
#include "platform/FileListing.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

using namespace quenlark;

QUENLARK_BENCH(benchCopy, "copytool: copying the corpus into an empty folder")
{
    QTemporaryDir scratch;
    const QString destination = scratch.path() + QStringLiteral("/copy/");
    auto emptyDestination = [&] {
        QDir(destination).removeRecursively();
        QDir().mkpath(destination);
    };
    auto& cp = env.time(
        QStringLiteral("cp_p_baseline_ms"),
        [&] {
            QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-pr"), env.corpus + u'.', destination});
        },
        emptyDestination);
    cp.note = QStringLiteral("cp -pr of %1 files").arg(listFiles(destination, FilePattern::records()).size());

    int copied = 0;
    auto& copy = env.time(
        QStringLiteral("copy_all_records_ms"),
        [&] { copied = copyMatchingFiles(env.corpus, destination, FilePattern::records()); },
        emptyDestination);
    copy.note = QStringLiteral("%1 files, %2x cp").arg(copied).arg(copy.medianMs / cp.medianMs, 0, 'f', 2);
}
