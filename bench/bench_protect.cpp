// Encrypting the data folder at exit and restoring it at the next start, beside two
// floors: writing the same files and making them durable with one sync at the end (what
// any kill-safe encryption must at least do), and writing them one atomic file at a
// time (a sync per file).
#include "Bench.h"
#include "BenchApp.h"

#include "platform/FileAccess.h"
#include "platform/FileListing.h"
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
    std::vector<double> durableMs, atomicMs, encryptMs, decryptMs;
    int encryptKeys = 0, decryptKeys = 0;
    // No warm-up run: the disk's syncs, not the caches, set the pace here.
    for (int run = 0; run < env.runs; ++run) {
        for (const QString& name : QDir(durable).entryList(QDir::Files))
            QFile::remove(durable + name);
        syncFolder(durable, {});
        const double floor = timed([&] {
            QStringList written;
            for (size_t i = 0; i < contents.size(); ++i) {
                QFile file(durable + names[int(i)]);
                if (!file.open(QIODevice::WriteOnly) || file.write(contents[i]) != contents[i].size())
                    qFatal("could not write the floor's files");
                written << file.fileName();
            }
            syncFolder(durable, written);
        });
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
    const double floorMs = env.add(median(QStringLiteral("durable_write_one_sync_ms"), durableMs,
                                          sizeNote + QStringLiteral(", one sync at the end")))
                               .medianMs;
    bench::Figure& atomicFigure = env.add(median(QStringLiteral("atomic_write_same_files_ms"), atomicMs, {}));
    // The disk is shared and its pace swings between runs; the ratio within each run,
    // where all ran back to back, says more than the ratio of the medians.
    const auto pairedRatio = [&](const std::vector<double>& ms) {
        std::vector<double> ratios;
        for (size_t i = 0; i < ms.size(); ++i)
            ratios.push_back(ms[i] / durableMs[i]);
        std::sort(ratios.begin(), ratios.end());
        return ratios[ratios.size() / 2];
    };
    atomicFigure.note = QStringLiteral("%1 atomically, a sync per file; %2x the durable floor (paired)")
                            .arg(sizeNote)
                            .arg(pairedRatio(atomicMs), 0, 'f', 2);
    const auto ratioNote = [&](bench::Figure& f, const std::vector<double>& ms, int keys) {
        f.note = QStringLiteral(
                     "%1x the durable floor (median of paired ratios; %2x by medians), %3 key derivation(s)")
                     .arg(pairedRatio(ms), 0, 'f', 2)
                     .arg(f.medianMs / floorMs, 0, 'f', 2)
                     .arg(keys);
    };
    ratioNote(env.add(median(QStringLiteral("encrypt_then_exit_ms"), encryptMs, {})), encryptMs, encryptKeys);
    ratioNote(env.add(median(QStringLiteral("decrypt_at_start_ms"), decryptMs, {})), decryptMs, decryptKeys);
}
