#pragma once

// What the encrypting run, the restoring run and the settling of an interrupted one
// share; private to the protect folder.

#include "base/RunError.h"
#include "protect/FolderProtection.h"
#include "protect/ProtectJournal.h"
#include "protect/SealedRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

namespace quenlark {

// Files read and sealed or opened at once: a batch's texts are in memory together.
constexpr qsizetype kBatch = 128;

// Each sealed record carries the password line after its two fields, as the record
// files of earlier versions did; it is added and removed in memory only.
QByteArray passwordLine(const QString& password);

// Runs 'step', swallowing a failure: used while undoing after a first failure, which is
// the one reported.
template <typename Step> void quietly(Step&& step)
{
    try {
        step();
    } catch (const RunError&) {
    }
}

// Runs 'step(i)' for every i below 'count' on as many threads as there are cores (four
// at most), the window kept painted. After a failure no further step begins, and the
// first failure is thrown once every thread has stopped. Each step touches only what
// belongs to its own i.
void forEachAtOnce(size_t count, const std::function<void(size_t i)>& step);

// The wall-clock time now, in nanoseconds: the clock a file's status-change time is
// taken from.
qint64 wallClockNs();

// True when the file under a name is still the one read at 'readAtNs' and unchanged
// since, told from its identity alone.
bool unchangedSinceRead(const FileIdentity& now, const FileIdentity& read, qint64 readAtNs);

// A key derived (the slow step) on a helper thread while the caller goes on reading.
class KeyInTheMaking
{
public:
    KeyInTheMaking(const QString& password, const KeyDerivation& how);
    KeyInTheMaking(const KeyInTheMaking&) = delete;
    KeyInTheMaking& operator=(const KeyInTheMaking&) = delete;

    const KeyDerivation& derivation() const { return m_how; }
    // Waits for the key; throws RunError when it could not be derived. Several threads
    // may wait at once.
    const RecordKey& key();

private:
    void derive(const QString& password);

    KeyDerivation m_how;
    std::optional<RecordKey> m_derived;
    std::optional<RunError> m_notDerived;
    std::once_flag m_joined;
    std::jthread m_deriving; // last: joined before what it fills goes
};

// Runs steps one after another on a helper thread while the caller goes on (the records
// of one batch journaled while the next is read). A step's failure is thrown by the next
// run() or by wait(); whatever a step touches the caller leaves alone until wait().
class StepsBehind
{
public:
    StepsBehind() = default;
    StepsBehind(const StepsBehind&) = delete;
    StepsBehind& operator=(const StepsBehind&) = delete;
    ~StepsBehind()
    {
        if (m_step.valid())
            m_step.wait();
    }
    // Waits for the step before, then starts 'step'.
    void run(const std::function<void()>& step)
    {
        wait();
        try {
            m_step = std::async(std::launch::async, step);
        } catch (const std::system_error&) {
            step(); // no thread to be had: here and now
        }
    }
    // Waits for the last step; throws its failure.
    void wait()
    {
        if (m_step.valid())
            m_step.get();
    }

private:
    std::future<void> m_step;
};

// Settles what a killed or failed run left in 'folder' through this installation's
// journal for it (see finishInterruptedWork()).
InterruptedWork settleJournal(const QString& folder);

// Makes a finished journal of 'size' bytes durable. Each text is checked against its
// digest as it is read back to be written into its file. On a failure the journal goes
// (no file was touched yet) and the failure is thrown.
void commitJournal(const QString& journal, qint64 size);

// The end of putting a failed run back: what was written goes to the disk, and once every
// file is back, the journal goes. Throws RunError.
void endUndoing(const QString& folder, const QStringList& written, bool allBack);

} // namespace quenlark
