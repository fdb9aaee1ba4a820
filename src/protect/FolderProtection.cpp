#include "protect/FolderProtection.h"

#include "base/FileListing.h"
#include "base/KeepAlive.h"
#include "base/Workers.h"
#include "protect/ProtectRun.h"

#include <QDateTime>
#include <thread>

namespace quenlark {

FilePattern encryptedPattern()
{
    return FilePattern(QStringLiteral("*.EAC*"));
}

bool anyEncryptedFile(const QString& folder)
{
    return anyFileMatches(folder, encryptedPattern());
}

KeyInTheMaking::KeyInTheMaking(const QString& password, const KeyDerivation& how) : m_how(how)
{
    try {
        // 'password' is copied into the thread: the caller's may go before the key is made.
        m_deriving = std::jthread([this, password] { derive(password); });
    } catch (const std::system_error&) {
        derive(password); // no thread to be had
    }
}

const RecordKey& KeyInTheMaking::key()
{
    std::call_once(m_joined, [this] {
        if (m_deriving.joinable())
            m_deriving.join();
    });
    if (m_notDerived)
        throw *m_notDerived;
    return *m_derived;
}

void KeyInTheMaking::derive(const QString& password)
{
    try {
        m_derived.emplace(password, m_how);
    } catch (const RunError& error) {
        m_notDerived = error;
    }
}

QByteArray passwordLine(const QString& password)
{
    return '"' + password.toUtf8() + "\"\r\n";
}

void forEachAtOnce(size_t count, const std::function<void(size_t i)>& step)
{
    constexpr size_t kWorthThreads = 64;
    const int threads = count >= kWorthThreads ? int(qBound(1u, std::thread::hardware_concurrency(), 4u)) : 1;
    parallelFor(
        qsizetype(count), threads, 1,
        [&](qsizetype i, qsizetype, bool onThisThread) {
            step(size_t(i));
            if (onThisThread)
                keepAlive();
        },
        [] { keepAlive(); });
}

qint64 wallClockNs()
{
    return QDateTime::currentMSecsSinceEpoch() * 1000000;
}

// Any change to a file moves its status-change time to the time of the change, and no
// program can set it back; but that time is kept in coarse steps, so a change just after
// the reading could keep the time it was read with. A file whose last change lies
// seconds before its reading cannot be mistaken so. Where there are no inode numbers (and
// the time is one programs can set) nothing is told from the identity.
bool unchangedSinceRead(const FileIdentity& now, const FileIdentity& read, qint64 readAtNs)
{
    constexpr qint64 kCoarseSteps = 2'000'000'000;
    return read.inode != 0 && now == read && read.changeNs < readAtNs - kCoarseSteps;
}

} // namespace quenlark
