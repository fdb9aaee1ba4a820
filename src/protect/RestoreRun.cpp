#include "base/FileListing.h"
#include "base/RunError.h"
#include "protect/FolderProtection.h"
#include "protect/ProtectFiles.h"
#include "protect/ProtectJournal.h"
#include "protect/ProtectRun.h"
#include "protect/SealedRecord.h"
#include "protect/StateFolder.h"
#include "store/RecordFile.h"

#include <QDir>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace quenlark {

namespace {

// Restoring reads an encrypted file up to this size whole while it looks at the headers,
// and keeps at most kMostKept bytes of such files for the step that opens them.
constexpr qint64 kSmallFile = 16384;
constexpr qint64 kMostKept = 64 << 20;

// The record's bytes when 'sealed' opens under 'key' as the record 'record'; nothing
// otherwise.
std::optional<QByteArray> openRecord(const QByteArray& sealed, const RecordKey& key, const QByteArray& line,
                                     const QString& record)
{
    std::optional<QByteArray> plain = key.open(sealed, record);
    if (!plain)
        return std::nullopt;
    if (!plain->endsWith(line)) {
        wipeBytes(*plain);
        return std::nullopt;
    }
    // chop() leaves the password's bytes in the buffer; they go first.
    std::fill(plain->end() - line.size(), plain->end(), '\0');
    plain->chop(line.size());
    return plain;
}

// One record on its way back to the plain form.
struct Opening
{
    QString name;   // its encrypted file's
    QString record; // its plain file's
    const RecordKey* key = nullptr;
    JournalEntry entry;
    // Overwriting: its encrypted file may hold a mix of both texts.
    enum class Stage {
        Journaled,
        Overwriting,
        Overwritten,
        Named,
        RolledBack,
        Dropped
    } stage = Stage::Journaled;
};

// After a failure: every encrypted file that holds its record's bytes, in whole or in
// part, and has not taken the record's name gets its encrypted text back. Should that
// fail, the journal stays and the next start does it.
void undoOpening(const QString& folder, std::vector<Opening>& run)
{
    bool all = true;
    QStringList written;
    try {
        JournalTexts texts(journalPath(folder));
        for (Opening& o : run) {
            if (o.stage == Opening::Stage::Named || o.stage == Opening::Stage::RolledBack) {
                written << folder + (o.stage == Opening::Stage::Named ? o.record : o.name);
                continue;
            }
            if (o.stage != Opening::Stage::Overwriting && o.stage != Opening::Stage::Overwritten)
                continue;
            try {
                FileInPlace file(folder + o.name);
                if (file.kind() == FileKind::Own && file.identity().inode == o.entry.identity.inode) {
                    file.replaceWith(texts.text(o.entry));
                    written << folder + o.name;
                }
                o.stage = Opening::Stage::Dropped;
            } catch (const RunError&) {
                all = false;
            }
        }
        endUndoing(folder, written, all);
    } catch (const RunError&) {
    }
}

// What the headers of the encrypted files tell: the key each asks for (none where the
// file is not an encrypted file of its own), and small files read whole.
struct Headers
{
    std::vector<std::optional<KeyDerivation>> hows;
    std::vector<FileRead> whole;
};

// Only the headers first, to group the files by the key they ask for. A file that asks
// for none is counted as locked, and named as refused when it is longer than any the
// password could open.
Headers readHeaders(const QString& folder, const QStringList& names, qint64 longest, RestoreOutcome& outcome)
{
    Headers headers;
    headers.hows.resize(size_t(names.size()));
    // A small file is read whole at once and kept for the next step, up to a bound, so
    // that most records are opened once.
    headers.whole.resize(size_t(names.size()));
    std::atomic<qint64> kept{0};
    forEachAtOnce(headers.hows.size(), [&](size_t i) {
        FileRead head = readOwnFileHead(folder + names[qsizetype(i)], longest, true, kSmallFile + 1);
        if (head.kind != FileKind::Own)
            return;
        headers.hows[i] = sealedDerivation(head.bytes);
        if (headers.hows[i] && head.bytes.size() <= kSmallFile && head.bytes.size() == head.identity.size &&
            kept.fetch_add(head.bytes.size()) + head.bytes.size() <= kMostKept)
            headers.whole[i] = std::move(head);
    });
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (headers.hows[size_t(i)])
            continue;
        ++outcome.locked;
        const std::optional<WrittenStamp> stamp = stampOf(folder + names[i]);
        if (stamp && stamp->size > longest)
            outcome.refused << names[i];
    }
    return headers;
}

// The files a run opens, with the keys that open them, and the encrypted files whose
// record is back under its name already.
struct OpeningRun
{
    std::vector<Opening> run;
    std::vector<std::unique_ptr<KeyInTheMaking>> keys;
    QStringList identical;
};

// Every file the password opens, whose record's name is free, into the journal as it is;
// then the journal on the disk and read back. Until then no file is touched. The keys are
// derived for the salts most files share first. A salt that opens nothing counts against
// the keys a start may derive; one that opens a file does not, so planted files can never
// keep genuine ones shut. The files are read and opened a batch at a time on all cores.
OpeningRun journalOpenable(const QString& folder, const QStringList& names, const QString& password,
                           const QByteArray& line, qint64 longest, RestoreOutcome& outcome)
{
    const QString journal = journalPath(folder);
    OpeningRun out;
    std::vector<Opening>& run = out.run;
    std::vector<std::unique_ptr<KeyInTheMaking>>& keys = out.keys;
    QStringList& identical = out.identical;
    // The key the first encrypted file asks for (in a folder one run encrypted, the key of
    // them all) is derived while the other headers are read; it is used only where its
    // group's turn comes, so it counts as any other.
    std::unique_ptr<KeyInTheMaking> firstKey;
    for (qsizetype i = 0; i < qMin<qsizetype>(names.size(), 4) && !firstKey; ++i) {
        const FileRead head = readOwnFileHead(folder + names[i], longest, true, kSealedOverhead);
        if (const std::optional<KeyDerivation> how =
                head.kind == FileKind::Own ? sealedDerivation(head.bytes) : std::nullopt)
            firstKey = std::make_unique<KeyInTheMaking>(password, *how);
    }
#ifdef Q_OS_LINUX
    // The record names present, in one listing: only these are looked at as a record in
    // the way.
    const QStringList presentRecords = entryNames(folder, FilePattern::records());
    const QSet<QString> present(presentRecords.begin(), presentRecords.end());
#endif
    Headers headers = readHeaders(folder, names, longest, outcome);
    const std::vector<std::vector<qsizetype>> groups = groupsBySharedKey(headers.hows);
    enum class Found { Locked, Free, Identical };
    struct Read
    {
        Found found = Found::Locked;
        FileRead sealed;
        QByteArray sealedDigest;
        qint64 plainSize = 0;
        QByteArray plainBlocks;
    };
    std::optional<JournalWriter> writer;
    std::optional<JournalSeal> seal;
    StepsBehind journaling; // after the writer: done with it before it goes
    // The early key counts as spent until its group takes it, so that it never adds to
    // the keys a start may spend on salts that open nothing.
    size_t spent = firstKey ? 1 : 0;
    for (const std::vector<qsizetype>& members : groups) {
        if (spent >= kMostKeysPerStart) {
            outcome.locked += int(members.size());
            continue;
        }
        const KeyDerivation& how = *headers.hows[size_t(members.front())];
        if (firstKey && firstKey->derivation() == how) {
            keys.emplace_back(firstKey.release());
            --spent;
        } else
            keys.push_back(std::make_unique<KeyInTheMaking>(password, how));
        const RecordKey& key = keys.back()->key();
        if (!seal)
            seal = journalSealFor(folder, true);
        bool openedAny = false;
        for (size_t from = 0; from < members.size(); from += size_t(kBatch)) {
            std::vector<Read> batch(qMin(size_t(kBatch), members.size() - from));
            forEachAtOnce(batch.size(), [&](size_t i) {
                const QString& name = names[members[from + i]];
                const QString record = restoredName(name);
                // Only a file of its own is overwritten where it lies; one with a second
                // name stays as it is.
                Read& read = batch[i];
                FileRead& early = headers.whole[size_t(members[from + i])];
                read.sealed = early.kind == FileKind::Own ? std::move(early)
                                                          : readOwnFile(folder + name, longest, true);
                if (read.sealed.kind != FileKind::Own)
                    return;
                std::optional<QByteArray> plain = openRecord(read.sealed.bytes, key, line, record);
                if (!plain)
                    return;
                const WipeOnExit wipePlain(*plain);
                FileRead existing;
#ifdef Q_OS_LINUX
                if (present.contains(record)) // names told apart by letter case, as a look-up would
#endif
                    existing = readOwnFile(folder + record, kLargestRecordFile, false);
                const WipeOnExit wipeExisting(existing.bytes);
                if (existing.kind == FileKind::Missing) {
                    read.found = Found::Free;
                    read.sealedDigest = journalTextDigest(read.sealed.bytes);
                    read.plainSize = plain->size();
                    read.plainBlocks = journalPlainBlocks(*seal, *plain);
                } else if (existing.kind == FileKind::Own && existing.bytes == *plain) {
                    read.found = Found::Identical; // back already, by an interrupted run
                }
                // otherwise a record of other content is in the way
            });
            // Journaled in order on a helper thread while the next batch is read.
            journaling.run([&, from, done = std::make_shared<std::vector<Read>>(std::move(batch))] {
                for (size_t i = 0; i < done->size(); ++i) {
                    const QString& name = names[members[from + i]];
                    const Read& read = (*done)[i];
                    if (read.sealed.kind == FileKind::TooLarge)
                        outcome.refused << name;
                    switch (read.found) {
                    case Found::Locked:
                        ++outcome.locked;
                        break;
                    case Found::Identical:
                        openedAny = true;
                        identical << folder + name;
                        break;
                    case Found::Free:
                        openedAny = true;
                        if (!writer)
                            writer.emplace(journal, JournalKind::Restoring, *seal);
                        writer->add(name, read.sealed.identity, read.sealed.bytes, read.sealedDigest,
                                    read.plainSize, read.plainBlocks);
                        run.push_back({name, restoredName(name), &key, {}});
                        break;
                    }
                }
            });
        }
        journaling.wait();
        if (!openedAny)
            ++spent;
    }
    if (writer) {
        const std::vector<JournalEntry> entries = writer->finish();
        for (size_t i = 0; i < run.size(); ++i)
            run[i].entry = entries[i];
        commitJournal(journal, writer->size());
    }
    return out;
}

// Each encrypted file still as it was journaled is overwritten where it lies with its
// record's bytes and takes its record's name, checked to be the very file written, unless
// another record took that name meanwhile (that one is never replaced): then it gets its
// encrypted text back. Then all of them on the disk. Throws RunError; the caller puts
// the run back.
//
// Where the system can tell, each file is held alone from before it is looked at until
// it has its record's name, as encrypting does: one another program has open stays
// locked, and one that another program waits to write into (a sync tool bringing a newer
// encrypted file) gets its encrypted name and text back before it is let go, so that
// the newer text lands under the encrypted name.
void openInPlace(const QString& folder, std::vector<Opening>& run, const QByteArray& line, qint64 readAt,
                 RestoreOutcome& outcome)
{
    const QString journal = journalPath(folder);
    JournalTexts texts(journal);
    forEachAtOnce(run.size(), [&](size_t i) {
        Opening& o = run[i];
        // Checked by opening it: an encrypted text opens only when whole.
        const QByteArray sealed = texts.text(o.entry, JournalTexts::Check::ByOpening);
        FileInPlace file(folder + o.name, FileInPlace::Hold::Alone);
        if (file.kind() != FileKind::Own || file.identity().inode != o.entry.identity.inode) {
            o.stage = Opening::Stage::Dropped; // gone or replaced since it was journaled
            return;
        }
        if (file.busy() ||
            (!unchangedSinceRead(file.identity(), o.entry.identity, readAt) &&
             file.read(sealed.size() + 1) != sealed) ||
            entryExists(folder + o.record)) {
            // Open in another program, changed, or its record's name taken, since it was
            // journaled.
            o.stage = Opening::Stage::Dropped;
            return;
        }
        WrittenStamp stamp;
        {
            std::optional<QByteArray> plain = openRecord(sealed, *o.key, line, o.record);
            if (!plain) { // damaged since it was encrypted: it stays as it is
                o.stage = Opening::Stage::Dropped;
                return;
            }
            const WipeOnExit wipePlain(*plain);
            if (file.waiting() == FileInPlace::Waiting::Writer) {
                o.stage = Opening::Stage::Dropped;
                return;
            }
            o.stage = Opening::Stage::Overwriting;
            file.replaceWith(*plain);
            o.stage = Opening::Stage::Overwritten;
            stamp = file.stamp();
        }
        if (!FileInPlace::renamesWhileOpen())
            file.close();
        switch (renameWritten(folder + o.name, folder + o.record, stamp)) {
        case Renamed::Done:
            o.stage = Opening::Stage::Named;
            if (file.waiting() != FileInPlace::Waiting::Writer)
                return; // let go: a reader that waited reads the record
            // Should the encrypted name be taken meanwhile, the record stays restored.
            if (renameWritten(folder + o.record, folder + o.name, stamp) != Renamed::Done)
                return;
            o.stage = Opening::Stage::Overwritten;
            break;
        case Renamed::NotOurs:
            // Another program put its own file under the encrypted name meanwhile
            // (it has its name back) or wrote into this one: left as it is.
            o.stage = Opening::Stage::Dropped;
            return;
        case Renamed::Taken:
            break;
        }
        if (file.kind() == FileKind::Own) { // still open: the very file written
            file.replaceWith(sealed);
            o.stage = Opening::Stage::RolledBack;
            return;
        }
        FileInPlace again(folder + o.name);
        if (again.kind() != FileKind::Own || again.identity().inode != stamp.inode)
            throw RunError(RunError::PathFileAccessError, QStringLiteral("Path/File access error: ") +
                                                              QDir::toNativeSeparators(folder + o.name));
        again.replaceWith(sealed);
        o.stage = Opening::Stage::RolledBack;
    });
    QStringList written;
    for (const Opening& o : run) {
        if (o.stage == Opening::Stage::Named) {
            written << folder + o.record;
            ++outcome.restored;
        } else {
            if (o.stage == Opening::Stage::RolledBack)
                written << folder + o.name;
            ++outcome.locked;
        }
    }
    syncFolder(folder, written);
}

} // namespace

RestoreOutcome restoreRecordFiles(const QString& folder, const QString& password)
{
    RestoreOutcome outcome;
    outcome.leftAlone = settleJournal(folder).leftAlone;
    const QStringList names = listFiles(folder, encryptedPattern());
    if (password.isEmpty()) {
        outcome.locked = int(names.size());
        return outcome;
    }
    QByteArray line = passwordLine(password);
    const WipeOnExit wipeLine(line);
    // No file this password opens can be longer.
    const qint64 longest = kSealedOverhead + kLargestRecordFile + line.size();
    const qint64 readAt = wallClockNs(); // before any file is read
    OpeningRun opening = journalOpenable(folder, names, password, line, longest, outcome);
    if (!opening.run.empty()) {
        try {
            openInPlace(folder, opening.run, line, readAt, outcome);
        } catch (const RunError&) {
            undoOpening(folder, opening.run);
            throw;
        }
        removeEntry(journalPath(folder));
        syncFolder(stateFolderPath(), {});
    }
    // The encrypted files of records found back already go. Should that not reach the
    // disk, the next start finds each beside its identical plain file and removes it.
    removeEntries(opening.identical);
    outcome.restored += int(opening.identical.size());
    syncFolder(folder, {});
    return outcome;
}

} // namespace quenlark
