// The copy tool: copying every record of the corpus into an empty folder with the
// program's own copy (each file whole or not at all, permissions and modification time
// kept) beside the system's cp -r and cp -pr of the same files, in paired rounds.
#include "Bench.h"

#include "copytool/CopyProcess.h"
#include "base/FileListing.h"

#include <QDir>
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
    int copied = 0;
    auto copy = [&] { copied = copyMatchingFiles(env.corpus, destination, FilePattern::records()); };
    for (const auto& [name, flags] :
         {std::pair<QString, QString>{QStringLiteral("cp_r"), QStringLiteral("-r")},
          std::pair<QString, QString>{QStringLiteral("cp_pr"), QStringLiteral("-pr")}}) {
        const QString flag = flags;
        auto& f = env.pair(
            QStringLiteral("copy_all_records_beside_%1_ms").arg(name), copy, name + QStringLiteral("_ms"),
            [&, flag] {
                bench::runTool(QStringLiteral("cp"), {flag, env.corpus + u'.', destination});
            },
            emptyDestination, emptyDestination);
        f.note = QStringLiteral("%1 files").arg(copied);
    }
}
