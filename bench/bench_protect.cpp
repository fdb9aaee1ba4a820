// Encrypting the data folder at exit and restoring it at the next start, beside two
// floors: writing the same files and making them durable with one sync at the end (what
// any kill-safe encryption must at least do), and writing them one atomic file at a
// time (a sync per file). Beside them, what the floor leaves out but encrypting and
// restoring cannot: giving as many files another name, with one sync.
#include "Bench.h"
#include "BenchApp.h"

#include "base/FileAccess.h"
#include "base/FileListing.h"
#include "protect/FolderProtection.h"
#include "protect/ProtectFiles.h"
#include "protect/ProtectCommands.h"
#include "protect/SealedRecord.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

using namespace quenlark;

namespace {

bench::Figure median(const QString& name, std::vector<double> ms, const QString& note)
{
    std::sort(ms.begin(), ms.end());
    return {name, ms[ms.size() / 2], ms.front(), ms.back(), note};
}

template <typename Body> double timed(Body&& body)
{
    QElapsedTimer timer;
    timer.start();
    body();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

QUENLARK_BENCH(benchProtect, "protect: encrypt at exit and decrypt at start")
{
    QTemporaryDir scratch;
    const QString folder = bench::copyCorpus(env, scratch.path() + QStringLiteral("/protect"));
    const QString copies = bench::copyCorpus(env, scratch.path() + QStringLiteral("/atomic"));
    const QString durable = scratch.path() + QStringLiteral("/durable/");
    QDir().mkpath(durable);
    const QStringList names = listFiles(folder, FilePattern::records());
    std::vector<QByteArray> contents;
    qint64 bytes = 0;
    for (const QString& name : names) {
        contents.push_back(readWholeFile(folder + name));
        bytes += contents.back().size();
    }

    bench::BenchApp app(folder);
    const QString password = QStringLiteral("correct horse battery staple");
    std::vector<double> durableMs, renameMs, atomicMs, encryptMs, decryptMs;
    int encryptKeys = 0, decryptKeys = 0;
    QStringList written;
    for (const QString& name : names)
        written << durable + name;
    const auto writeDurable = [&] {
        for (size_t i = 0; i < contents.size(); ++i) {
            QFile file(written[qsizetype(i)]);
            if (!file.open(QIODevice::WriteOnly) || file.write(contents[i]) != contents[i].size())
                qFatal("could not write the floor's files");
        }
        syncFolder(durable, written);
    };
    // No warm-up run: the disk's syncs, not the caches, set the pace here.
    for (int run = 0; run < env.runs; ++run) {
        const double floor = timed(writeDurable);
        const double renameAll = timed([&] {
            for (const QString& path : written)
                renameEntry(path, path + QStringLiteral(".renamed"));
            syncFolder(durable, {});
        });
        QStringList renamed;
        for (const QString& path : written)
            renamed << path + QStringLiteral(".renamed");
        removeEntries(renamed); // the next round writes new files again
        syncFolder(durable, {});
        const double atomic = timed([&] {
            for (size_t i = 0; i < contents.size(); ++i)
                writeWholeFile(copies + names[int(i)], contents[i]);
        });
        int before = RecordKey::derivationCount();
        const double encrypt = timed([&] {
            app.dialogs.answerInput(password);
            app.dialogs.answerInput(password);
            EncryptAndExit(app.ctx());
        });
        encryptKeys = RecordKey::derivationCount() - before;
        if (!listFiles(folder, FilePattern::records()).isEmpty())
            qFatal("encryption left plain records behind");
        before = RecordKey::derivationCount();
        const double decrypt = timed([&] {
            app.dialogs.answerInput(password);
            DecryptAtStart(app.ctx(), folder, [] {});
        });
        decryptKeys = RecordKey::derivationCount() - before;
        if (listFiles(folder, FilePattern::records()).size() != names.size() || anyEncryptedFile(folder))
            qFatal("decryption did not restore every record");
        durableMs.push_back(floor);
        renameMs.push_back(renameAll);
        atomicMs.push_back(atomic);
        encryptMs.push_back(encrypt);
        decryptMs.push_back(decrypt);
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (readWholeFile(folder + names[i]) != contents[size_t(i)])
            qFatal("a restored record differs from the original");
    }

    const QString sizeNote =
        QStringLiteral("%1 MB in %2 files").arg(double(bytes) / 1e6, 0, 'f', 1).arg(names.size());
    const QString floorName = QStringLiteral("durable_write_one_sync_ms");
    env.add(median(floorName, durableMs, sizeNote + QStringLiteral(", one sync at the end")));
    // The disk is shared and its pace swings between runs; the ratio within each run,
    // where all ran back to back, says more than the ratio of the medians.
    const auto add = [&](const QString& name, const std::vector<double>& ms, const QString& note) {
        std::vector<double> ratios;
        for (size_t i = 0; i < ms.size(); ++i)
            ratios.push_back(ms[i] / durableMs[i]);
        std::sort(ratios.begin(), ratios.end());
        env.add(median(name, ms, note));
        env.ratios.insert(name, bench::Ratio{ratios[ratios.size() / 2], floorName});
    };
    add(QStringLiteral("rename_same_files_ms"), renameMs,
        QStringLiteral("the floor's files, on the disk, each given another name, one sync"));
    add(QStringLiteral("atomic_write_same_files_ms"), atomicMs,
        sizeNote + QStringLiteral(" atomically, a sync per file"));
    add(QStringLiteral("encrypt_then_exit_ms"), encryptMs,
        QStringLiteral("%1 key derivation(s)").arg(encryptKeys));
    add(QStringLiteral("decrypt_at_start_ms"), decryptMs,
        QStringLiteral("%1 key derivation(s)").arg(decryptKeys));
}
