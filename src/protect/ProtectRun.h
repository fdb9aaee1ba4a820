#pragma once

// What the encrypting run, the restoring run and the settling of an interrupted one
// share; private to the protect folder.

#include "base/RunError.h"
#include "protect/FolderProtection.h"
#include "protect/ProtectJournal.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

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
