// Runs the program's own encryption, restore or start over a folder, or plays another
// program writing into it, so that a test can kill it with SIGKILL at any instant or run
// it beside the program's own work:
//   protect_worker encrypt|restore FOLDER PASSWORD
//     prints "ready" just before the work begins and "done" when it is over (encrypting,
//     also "left alone NAME" for each record left plain and "peak <VmHWM in KiB>");
//   protect_worker start FOLDER PASSWORD
//     what a start does (settle, restore), then "peak <VmHWM in KiB>" and the counts;
//   protect_worker rewrite FOLDER PASSWORD
//     another program saving records (plain texts) or a sync tool bringing newer encrypted
//     files (encrypted texts under PASSWORD) until a line comes on its input: by turns a
//     whole new file renamed over the name and a rewrite in place. Prints "ready", and at
//     the end one line "NAME SEQUENCE" for each name whose last write went through;
//   protect_worker hold FILE -
//     another program that keeps FILE open for reading (a sync tool copying it) until a
//     line comes on its input. Prints "ready" once it is open.
#include "base/FileListing.h"
#include "base/RunError.h"
#include "protect/FolderProtection.h"
#include "protect/SealedRecord.h"

#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QString>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The text a rewrite leaves: the record's name and the write's sequence number.
QByteArray newerText(const QString& record, int sequence)
{
    return "\"newer\"\r\n\"" + record.toUtf8() + ' ' + QByteArray::number(sequence) + "\"\r\n";
}

long peakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

int rewrite(const QString& folder, const QString& password)
{
#ifdef Q_OS_UNIX
    const QStringList plain = quenlark::listFiles(folder, quenlark::FilePattern::records());
    const QStringList sealedNames = quenlark::listFiles(folder, quenlark::encryptedPattern());
    const bool sealing = plain.isEmpty();
    const QStringList names = sealing ? sealedNames : plain;
    std::optional<quenlark::RecordKey> key;
    if (sealing)
        key.emplace(password, quenlark::KeyDerivation::fresh());
    const QByteArray line = '"' + password.toUtf8() + "\"\r\n";
    std::atomic<bool> stop{false};
    std::thread waiter([&] {
        char buffer[16];
        (void)!std::fgets(buffer, sizeof buffer, stdin);
        stop = true;
    });
    std::printf("ready\n");
    std::fflush(stdout);
    QMap<QString, int> last;
    QRandomGenerator random(quint32(::getpid()));
    for (int sequence = 1; !stop && !names.isEmpty(); ++sequence) {
        const QString name = names[qsizetype(random.bounded(int(names.size())))];
        const QString record = sealing ? quenlark::restoredName(name) : name;
        QByteArray bytes = newerText(record, sequence);
        if (sealing)
            bytes = key->seal(bytes + line, record);
        const QByteArray path = QFile::encodeName(folder + name);
        bool written = false;
        if (sequence % 2 == 0) { // a whole new file renamed over the name
            const QByteArray temporary =
                QFile::encodeName(folder + QStringLiteral(".rewrite-%1.tmp").arg(sequence));
            const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
            if (fd >= 0)
                ::close(fd);
            written = written && ::rename(temporary.constData(), path.constData()) == 0;
            if (!written)
                ::unlink(temporary.constData());
        } else { // in place, as an editor that rewrites the file it opened
            const int fd = ::open(path.constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW);
            written = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
            if (fd >= 0)
                ::close(fd);
        }
        if (written)
            last[record] = sequence;
    }
    waiter.join();
    for (auto it = last.cbegin(); it != last.cend(); ++it)
        std::printf("%s %d\n", qPrintable(it.key()), it.value());
    return 0;
#else
    Q_UNUSED(folder);
    Q_UNUSED(password);
    return 2;
#endif
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 4)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[2]);
    const QString password = QString::fromLocal8Bit(argv[3]);
    if (std::strcmp(argv[1], "rewrite") == 0)
        return rewrite(folder, password);
    if (std::strcmp(argv[1], "hold") == 0) {
        QFile held(folder);
        if (!held.open(QIODevice::ReadOnly))
            return 1;
        std::printf("ready\n");
        std::fflush(stdout);
        char buffer[16];
        (void)!std::fgets(buffer, sizeof buffer, stdin);
        return 0;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    try {
        if (std::strcmp(argv[1], "encrypt") == 0) {
            const quenlark::EncryptOutcome outcome = quenlark::encryptRecordFiles(folder, password, {});
            for (const QString& name : outcome.leftAlone)
                std::printf("left alone %s\n", qPrintable(name));
            std::printf("peak %ld\n", peakKiB());
        } else if (std::strcmp(argv[1], "start") == 0) {
            const quenlark::InterruptedWork settled = quenlark::finishInterruptedWork(folder);
            const quenlark::RestoreOutcome outcome = quenlark::restoreRecordFiles(folder, password);
            std::printf("peak %ld\nrestored %d\nlocked %d\nrefused %d\nset aside %d\n", peakKiB(),
                        outcome.restored, outcome.locked, int(outcome.refused.size()),
                        settled.setAside.isEmpty() ? 0 : 1);
        } else {
            quenlark::finishInterruptedWork(folder);
            quenlark::restoreRecordFiles(folder, password);
        }
    } catch (const quenlark::RunError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("done\n");
    return 0;
}
