#include "protect/FolderProtection.h"

#include "base/FileListing.h"
#include "base/KeepAlive.h"
#include "base/Workers.h"
#include "base/RunError.h"
#include "protect/ProtectFiles.h"
#include "protect/ProtectJournal.h"
#include "protect/SealedRecord.h"
#include "protect/StateFolder.h"
#include "store/RecordFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <memory>
#include <sodium.h>
#include <vector>

namespace quenlark {

namespace {

// Every distinct salt costs a key derivation (tens of milliseconds and 64 MiB). One
// encryption run writes one salt; a start derives at most this many keys for salts that
// open nothing, so a folder planted with thousands of salts cannot stall it. Files
// beyond stay encrypted for a later start.

// Files read and sealed or opened at once: a batch's texts are in memory together.
constexpr qsizetype kBatch = 128;

// Restoring reads an encrypted file up to this size whole while it looks at the headers,
// and keeps at most kMostKept bytes of such files for the step that opens them.
constexpr qint64 kSmallFile = 16384;
constexpr qint64 kMostKept = 32 << 20;

// The longest file name the file systems the program runs on take (bytes on POSIX, UTF-16
// units on Windows).
constexpr qsizetype kLongestFileName = 255;

// Each sealed record carries the password line after its two fields, as the record
// files of earlier versions did; it is added and removed in memory only.
QByteArray passwordLine(const QString& password)
{
    return '"' + password.toUtf8() + "\"\r\n";
}

QByteArray digestOf(const QByteArray& bytes)
{
    QByteArray digest(16, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), size_t(digest.size()),
                       reinterpret_cast<const unsigned char*>(bytes.constData()), quint64(bytes.size()),
                       nullptr, 0);
    return digest;
}

RunError notAsWritten(const QString& path)
{
    return RunError(RunError::PathFileAccessError,
                    QStringLiteral("Path/File access error: the file did not read back as written: ") +
                        QDir::toNativeSeparators(path));
}

// True when 'name' can take the letter "E" of its encrypted name on any file system the
// program runs on.
bool encryptedNameFits(const QString& name)
{
    const QString sealed = encryptedName(name);
    return sealed.size() <= kLongestFileName && QFile::encodeName(sealed).size() <= kLongestFileName;
}

// Forces one file's overwritten bytes to the disk (the scratch file, a single wipe);
// otherwise the deletion that follows drops them from the cache and the old text stays
// on the disk.
void syncOne(const QString& path)
{
    syncFolder(QFileInfo(path).absolutePath(), {path});
}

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
template <typename Step> void forEachAtOnce(size_t count, Step&& step)
{
    constexpr size_t kWorthThreads = 64;
    const int threads = count >= kWorthThreads ? int(qBound(1u, std::thread::hardware_concurrency(), 4u)) : 1;
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::exception_ptr first;
    runOnThreads(
        threads,
        [&](bool onThisThread) {
            for (;;) {
                if (failed.load(std::memory_order_relaxed))
                    return;
                const size_t i = next.fetch_add(1, std::memory_order_relaxed);
                if (i >= count)
                    return;
                try {
                    step(i);
                } catch (...) {
                    const std::lock_guard<std::mutex> lock(mutex);
                    if (!first)
                        first = std::current_exception();
                    failed = true;
                }
                if (onThisThread)
                    keepAlive();
            }
        },
        [] { keepAlive(); });
    if (first)
        std::rethrow_exception(first);
}

// The wall-clock time now, in nanoseconds: the clock a file's status-change time is
// taken from.
qint64 wallClockNs()
{
    return QDateTime::currentMSecsSinceEpoch() * 1000000;
}

// True when the file under a name is still the one read at 'readAtNs' and unchanged
// since, told from its identity alone. Any change to a file moves its status-change time
// to the time of the change, and no program can set it back; but that time is kept in
// coarse steps, so a change just after the reading could keep the time it was read with.
// A file whose last change lies seconds before its reading cannot be mistaken so. Where
// there are no inode numbers (and the time is one programs can set) nothing is told
// from the identity.
bool unchangedSinceRead(const FileIdentity& now, const FileIdentity& read, qint64 readAtNs)
{
    constexpr qint64 kCoarseSteps = 2'000'000'000;
    return read.inode != 0 && now == read && read.changeNs < readAtNs - kCoarseSteps;
}

// How renaming a file just written went.
// Reads up to 'count' bytes of a file in place (a record's or an encrypted file's, both
// capped), to be measured against a journal entry.
QByteArray headOf(FileInPlace& file, qint64 count)
{
    return file.read(count);
}

// Settles one entry of a finished journal; adds what was written to 'written' and the
// name of a file left as it is to 'leftAlone'. Throws RunError.
void settleEntry(const QString& folder, const JournalSeal& seal, bool encrypting, const JournalEntry& entry,
                 const QByteArray& sealed, QStringList& written, QStringList& leftAlone)
{
    const QString sealedName = encrypting ? encryptedName(entry.name) : entry.name;
    const QString plainName = encrypting ? entry.name : restoredName(entry.name);
    const QString sealedPath = folder + sealedName;
    const QString plainPath = folder + plainName;
    const qint64 longest = qMax<qint64>(sealed.size(), entry.plainSize) + 1;
    const auto ours = [&](const FileInPlace& file) {
        return file.kind() == FileKind::Own && file.identity().inode == entry.identity.inode;
    };
    bool somethingThere = false;
    {
        FileInPlace file(sealedPath);
        somethingThere = file.kind() != FileKind::Missing;
        if (ours(file)) {
            switch (entryStateOf(seal, entry, sealed, headOf(file, longest))) {
            case EntryState::Sealed:
                return;
            case EntryState::Plain:
            case EntryState::Torn:
                file.replaceWith(sealed);
                written << sealedPath;
                return;
            case EntryState::Other:
                leftAlone << sealedName;
                return;
            }
        }
    }
    FileInPlace file(plainPath);
    somethingThere = somethingThere || file.kind() != FileKind::Missing;
    if (!ours(file)) {
        if (somethingThere) // another file under its names: another program's
            leftAlone << plainName;
        return;
    }
    const EntryState state = entryStateOf(seal, entry, sealed, headOf(file, longest));
    if (state == EntryState::Other) {
        leftAlone << plainName;
        return;
    }
    if (!encrypting && state == EntryState::Plain)
        return;                    // restored already, whole
    if (entryExists(sealedPath)) { // another file took the encrypted name meanwhile
        leftAlone << plainName;
        return;
    }
    if (state != EntryState::Sealed)
        file.replaceWith(sealed);
    const WrittenStamp stamp = file.stamp();
    file.close();
    if (renameWritten(plainPath, sealedPath, stamp) == Renamed::Done)
        written << sealedPath;
    else
        leftAlone << plainName;
}

// Settles what a killed or failed run left in 'folder' through this installation's
// journal for it. Each file of the journal is found by its inode under its old name or
// its new one, and acted on only when it holds, byte for byte, the record as read, its
// encrypted text, or a torn mix of the two. Encrypting, such a record becomes its
// encrypted file: with its encrypted text, under its encrypted name. Restoring, it goes
// back to its encrypted file (unless it is back under its record's name whole), which
// the restore that follows opens again. Anything else is left as it is and named. Then
// the journal goes. An unfinished journal goes at once: no file was touched after it. A
// journal that cannot be proved is set aside, never acted on.
InterruptedWork settleJournal(const QString& folder)
{
    InterruptedWork out;
    const QString path = journalPath(folder);
    if (!entryExists(path))
        return out;
    const std::optional<JournalSeal> seal = journalSealFor(folder, false);
    const JournalCheck check = checkJournal(path, seal ? &*seal : nullptr);
    switch (check.status) {
    case JournalStatus::Missing:
        return out;
    case JournalStatus::Unfinished:
        try {
            removeEntry(path);
        } catch (const RunError&) {
            out.setAside = setAsideInStateFolder(path);
        }
        return out;
    case JournalStatus::Refused:
        out.setAside = setAsideInStateFolder(path);
        if (out.setAside.isEmpty())
            out.setAside = path; // could not be moved: still never acted on
        return out;
    case JournalStatus::Finished:
        break;
    }
    const bool encrypting = check.journal.kind == JournalKind::Encrypting;
    JournalTexts texts(path);
    QStringList written;
    bool failed = false;
    for (const JournalEntry& entry : check.journal.entries) {
        try {
            settleEntry(folder, *seal, encrypting, entry, texts.text(entry), written, out.leftAlone);
        } catch (const RunError&) {
            failed = true;
            out.leftAlone << entry.name;
        }
    }
    syncFolder(folder, written);
    if (failed)
        return out; // the next start tries again
    removeEntry(path);
    syncFolder(stateFolderPath(), {});
    return out;
}

// Makes a finished journal of 'size' bytes durable. Each text is checked against its
// digest as it is read back to be written into its file. On a failure the journal goes
// (no file was touched yet) and the failure is thrown.
void commitJournal(const QString& journal, qint64 size)
{
    try {
        syncFolder(stateFolderPath(), {journal});
        if (QFileInfo(journal).size() != size)
            throw notAsWritten(journal);
    } catch (const RunError&) {
        quietly([&] { removeEntry(journal); });
        throw;
    }
}

// The end of putting a failed run back: what was written goes to the disk, and once every
// file is back, the journal goes. Throws RunError.
void endUndoing(const QString& folder, const QStringList& written, bool allBack)
{
    syncFolder(folder, written);
    if (allBack) {
        removeEntry(journalPath(folder));
        syncFolder(stateFolderPath(), {});
    }
}

// One record on its way to the encrypted form.
struct Sealing
{
    QString name;
    QByteArray plainDigest; // only where its identity cannot tell a change (see above)
    JournalEntry entry;
    WrittenStamp stamp; // its file once written
    // Overwriting: its plain file may hold a mix of both texts.
    enum class Stage { Journaled, Overwriting, Overwritten, Named, Dropped } stage = Stage::Journaled;
};

// After a failure: every record whose plain file holds its encrypted text, in whole or
// in part, or has taken its encrypted name already, gets its plain text back under its
// plain name, so that the records are as they were before the run. The file is first cut
// to the record's length and then written from its end to its start: until its first
// bytes are written it still begins as its encrypted text, which the journal finishes
// should the program be killed meanwhile. Should some record not be put back, the journal
// stays, and the next start finishes encrypting that record.
void undoSealing(const QString& folder, std::vector<Sealing>& run, const RecordKey& key,
                 const QByteArray& line)
{
    bool all = true;
    QStringList written;
    try {
        JournalTexts texts(journalPath(folder));
        for (Sealing& s : run) {
            if (s.stage == Sealing::Stage::Named) { // back under its plain name first
                try {
                    if (renameWritten(folder + encryptedName(s.name), folder + s.name, s.stamp) ==
                        Renamed::Done)
                        s.stage = Sealing::Stage::Overwritten;
                    else
                        all = false;
                } catch (const RunError&) {
                    all = false;
                }
            }
            if (s.stage != Sealing::Stage::Overwriting && s.stage != Sealing::Stage::Overwritten)
                continue;
            try {
                std::optional<QByteArray> plain = key.open(texts.text(s.entry), s.name);
                if (!plain)
                    throw RunError(51,
                                   QStringLiteral("Internal error: an encrypted record did not open again"));
                const WipeOnExit wipePlain(*plain);
                if (!plain->endsWith(line))
                    throw RunError(51,
                                   QStringLiteral("Internal error: an encrypted record did not open again"));
                std::fill(plain->end() - line.size(), plain->end(), '\0');
                plain->chop(line.size());
                FileInPlace file(folder + s.name);
                if (file.kind() != FileKind::Own || file.identity().inode != s.entry.identity.inode)
                    throw RunError(RunError::PathFileAccessError,
                                   QStringLiteral("Path/File access error: ") +
                                       QDir::toNativeSeparators(folder + s.name));
                file.replaceFromTheEnd(*plain);
                written << folder + s.name;
                s.stage = Sealing::Stage::Dropped;
            } catch (const RunError&) {
                all = false;
            }
        }
        endUndoing(folder, written, all);
    } catch (const RunError&) {
    }
}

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

} // namespace

FilePattern encryptedPattern()
{
    return FilePattern(QStringLiteral("*.EAC*"));
}

bool wipeAndDelete(const QString& path, int lineLength)
{
    quint64 inode = 0;
    if (!overwriteOwnFile(path, lineLength, &inode))
        return false;
    syncOne(path);
    // Only the file wiped goes: should another have been put under the name meanwhile, it
    // stays.
    const std::optional<WrittenStamp> now = stampOf(path);
    if (!now || now->inode != inode)
        return false;
    removeEntry(path);
    return true;
}

EncryptOutcome encryptRecordFiles(const QString& folder, const QString& password,
                                  const std::function<void()>& beforeEach)
{
    EncryptOutcome outcome;
    outcome.leftAlone = settleJournal(folder).leftAlone;
    QByteArray line = passwordLine(password);
    const WipeOnExit wipeLine(line);
    if (line.size() > kLongestPasswordLine)
        throw RunError(RunError::PathFileAccessError,
                       QStringLiteral("Path/File access error: the password is longer than any the program "
                                      "takes; nothing was encrypted"));
    // The key is derived (the slow step) on a helper thread while the folder is listed.
    std::optional<RecordKey> derived;
    std::optional<RunError> notDerived;
    const auto derive = [&] {
        try {
            derived.emplace(password, KeyDerivation::fresh());
        } catch (const RunError& error) {
            notDerived = error;
        }
    };
    std::thread deriving;
    try {
        deriving = std::thread(derive);
    } catch (const std::system_error&) {
        derive(); // no thread to be had
    }
    const auto keyDerived = [&]() -> const RecordKey& {
        if (deriving.joinable())
            deriving.join();
        if (notDerived)
            throw *notDerived;
        return *derived;
    };
    struct Joined
    {
        std::thread& thread;
        ~Joined()
        {
            if (thread.joinable())
                thread.join();
        }
    } joined{deriving};

    const QStringList names = listFiles(folder, FilePattern::records());
#ifdef Q_OS_LINUX
    // One listing of the folder rather than a look-up per record; file names here are
    // told apart by letter case, as the look-up would.
    const QStringList present = entryNames(folder);
    const QSet<QString> taken(present.begin(), present.end());
    const auto isTaken = [&](const QString& name) { return taken.contains(name); };
#else
    const auto isTaken = [&](const QString& name) { return entryExists(folder + name); };
#endif
    for (const QString& name : names) {
        if (encryptedNameFits(name) && isTaken(encryptedName(name)))
            throw RunError(RunError::FileAlreadyExists,
                           QStringLiteral("File already exists: ") +
                               QDir::toNativeSeparators(folder + encryptedName(name)) +
                               QStringLiteral(" (an earlier encrypted copy of ") + name +
                               QStringLiteral("; nothing was encrypted)"));
    }
    if (names.isEmpty())
        return outcome;
    const RecordKey& key = keyDerived();
    const JournalSeal seal = *journalSealFor(folder, true);
    const QString journal = journalPath(folder);
    const qint64 readAt = wallClockNs(); // before any record is read
    std::vector<Sealing> run;
    run.reserve(size_t(names.size()));
    {
        // 1. Every record's encrypted text, checked to open to the record's bytes, into
        //    the journal; then the journal on the disk and read back. Until then no
        //    record file is touched, and a failure leaves nothing behind. The records
        //    are read and encrypted a batch at a time on all cores, and journaled in
        //    their listing order.
        struct Read
        {
            FileKind kind = FileKind::Missing;
            FileIdentity identity;
            QByteArray plainDigest;
            qint64 plainSize = 0;
            QByteArray plainBlocks;
            QByteArray sealed;
            QByteArray sealedDigest;
        };
        JournalWriter writer(journal, JournalKind::Encrypting, seal);
        for (qsizetype from = 0; from < names.size(); from += kBatch) {
            std::vector<Read> batch(size_t(qMin(kBatch, names.size() - from)));
            forEachAtOnce(batch.size(), [&](size_t i) {
                const QString& name = names[from + qsizetype(i)];
                Read& read = batch[i];
                if (!encryptedNameFits(name)) { // it cannot take its encrypted name
                    read.kind = FileKind::Foreign;
                    return;
                }
                FileRead plain = readOwnFile(folder + name, kLargestRecordFile, true);
                const WipeOnExit wipePlain(plain.bytes);
                read.kind = plain.kind;
                if (plain.kind != FileKind::Own)
                    return;
                read.identity = plain.identity;
                if (!unchangedSinceRead(plain.identity, plain.identity, readAt))
                    read.plainDigest = digestOf(plain.bytes);
                read.plainSize = plain.bytes.size();
                read.plainBlocks = journalPlainBlocks(seal, plain.bytes);
                QByteArray text;
                text.reserve(plain.bytes.size() + line.size());
                const WipeOnExit wipeText(text);
                text += plain.bytes;
                text += line;
                read.sealed = key.seal(text, name);
                read.sealedDigest = journalTextDigest(read.sealed);
                std::optional<QByteArray> check = key.open(read.sealed, name);
                const bool good = check && *check == text;
                if (check)
                    wipeBytes(*check);
                if (!good)
                    throw RunError(51,
                                   QStringLiteral("Internal error: an encrypted record did not open again"));
            });
            for (size_t i = 0; i < batch.size(); ++i) {
                if (beforeEach)
                    beforeEach();
                const QString& name = names[from + qsizetype(i)];
                if (batch[i].kind == FileKind::Missing)
                    continue; // gone since the listing: nothing to encrypt
                if (batch[i].kind != FileKind::Own) {
                    outcome.leftAlone << name;
                    continue;
                }
                writer.add(name, batch[i].identity, batch[i].sealed, batch[i].sealedDigest,
                           batch[i].plainSize, batch[i].plainBlocks);
                run.push_back({name, batch[i].plainDigest, {}, {}});
            }
        }
        if (run.empty())
            return outcome;
        const std::vector<JournalEntry> entries = writer.finish();
        for (size_t i = 0; i < run.size(); ++i)
            run[i].entry = entries[i];
        commitJournal(journal, writer.size());
    }
    std::vector<char> changed(run.size(), 0);
    try {
        // 2. Each plain file still holding the text read in step 1 is overwritten where it
        //    lies with its encrypted text, which leaves none of the plain text on the
        //    disk, and takes its encrypted name, checked to be the very file written;
        //    then all of them on the disk. (Should the system stop before, the journal
        //    finishes each in whatever state the disk kept it.)
        JournalTexts texts(journal);
        forEachAtOnce(run.size(), [&](size_t i) {
            Sealing& s = run[i];
            // Read before the file is looked at, so that the look and the write follow
            // each other as closely as they can.
            const QByteArray sealed = texts.text(s.entry);
            FileInPlace file(folder + s.name);
            // A record changed, replaced or removed by another program (a sync tool) since
            // step 1 keeps whatever that program left, unencrypted.
            bool same = file.kind() == FileKind::Own && file.identity().inode == s.entry.identity.inode;
            if (same && !unchangedSinceRead(file.identity(), s.entry.identity, readAt)) {
                QByteArray now = file.read(kLargestRecordFile + 1);
                same = !s.plainDigest.isEmpty() && digestOf(now) == s.plainDigest;
                wipeBytes(now);
            }
            if (!same) {
                s.stage = Sealing::Stage::Dropped;
                changed[i] = 1;
                return;
            }
            s.stage = Sealing::Stage::Overwriting;
            file.replaceWith(sealed);
            s.stage = Sealing::Stage::Overwritten;
            s.stamp = file.stamp();
            file.close();
            const QString sealedPath = folder + encryptedName(s.name);
            switch (renameWritten(folder + s.name, sealedPath, s.stamp)) {
            case Renamed::Done:
                s.stage = Sealing::Stage::Named;
                return;
            case Renamed::Taken:
                throw RunError(RunError::FileAlreadyExists, QStringLiteral("File already exists: ") +
                                                                QDir::toNativeSeparators(sealedPath));
            case Renamed::NotOurs:
                // Another program put its own file under the record's name after this one
                // was written (that file has its name back), or wrote into it: it keeps
                // what that program left.
                s.stage = Sealing::Stage::Dropped;
                changed[i] = 1;
                return;
            }
        });
        QStringList written;
        for (const Sealing& s : run) {
            if (s.stage == Sealing::Stage::Named)
                written << folder + encryptedName(s.name);
        }
        syncFolder(folder, written);
    } catch (const RunError&) {
        undoSealing(folder, run, key, line);
        throw;
    }
    // 3. Once on the disk, every record counted encrypted must still be its very file
    //    under its encrypted name; any other is named as not encrypted.
    //    One another program wrote into after it took its encrypted name goes back to its
    //    record's name, unless it holds an encrypted text.
    for (size_t i = 0; i < run.size(); ++i) {
        const Sealing& s = run[i];
        const QString sealedPath = folder + encryptedName(s.name);
        if (changed[i] || s.stage != Sealing::Stage::Named) {
            outcome.leftAlone << s.name;
            continue;
        }
        const std::optional<WrittenStamp> now = stampOf(sealedPath);
        if (now == s.stamp)
            continue;
        outcome.leftAlone << s.name;
        if (!now || readOwnFileHead(sealedPath, kLargestSealedFile, false, 6).bytes == "QLKENC")
            continue;
        quietly([&] {
            if (renameEntryUnlessTaken(sealedPath, folder + s.name))
                syncFolder(folder, {folder + s.name});
        });
    }
    // 4. The journal goes. Should that not reach the disk, the next start finds every
    //    record of it encrypted already and removes it.
    removeEntry(journal);
    syncFolder(stateFolderPath(), {});
    return outcome;
}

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
    const QString journal = journalPath(folder);
    const qint64 readAt = wallClockNs(); // before any file is read
    std::vector<Opening> run;
    std::vector<std::unique_ptr<RecordKey>> keys;
    QStringList identical; // encrypted files whose record is back under its name already
    {
        // 1. Only the headers first: the files are grouped by the key they ask for, and
        //    the keys are derived for the salts most files share first. A salt that
        //    opens nothing counts against the keys a start may derive; one that opens a
        //    file does not, so planted files can never keep genuine ones shut.
        std::vector<std::optional<KeyDerivation>> hows(size_t(names.size()));
        // A small file is read whole at once and kept for the next step, up to a bound, so
        // that most records are opened once.
        std::vector<FileRead> whole(size_t(names.size()));
        std::atomic<qint64> kept{0};
        forEachAtOnce(hows.size(), [&](size_t i) {
            FileRead head = readOwnFileHead(folder + names[qsizetype(i)], longest, true, kSmallFile + 1);
            if (head.kind != FileKind::Own)
                return;
            hows[i] = sealedDerivation(head.bytes);
            if (hows[i] && head.bytes.size() <= kSmallFile && head.bytes.size() == head.identity.size &&
                kept.fetch_add(head.bytes.size()) + head.bytes.size() <= kMostKept)
                whole[i] = std::move(head);
        });
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (hows[size_t(i)])
                continue;
            ++outcome.locked;
            const std::optional<WrittenStamp> stamp = stampOf(folder + names[i]);
            if (stamp && stamp->size > longest)
                outcome.refused << names[i];
        }
        const std::vector<std::vector<qsizetype>> groups = groupsBySharedKey(hows);

        // 2. Every file the password opens, whose record's name is free, into the journal
        //    as it is; then the journal on the disk and read back. Until then no file is
        //    touched. The files are read and opened a batch at a time on all cores.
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
        size_t spent = 0;
        for (const std::vector<qsizetype>& members : groups) {
            if (spent >= kMostKeysPerStart) {
                outcome.locked += int(members.size());
                continue;
            }
            keys.push_back(std::make_unique<RecordKey>(password, *hows[size_t(members.front())]));
            const RecordKey& key = *keys.back();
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
                    FileRead& early = whole[size_t(members[from + i])];
                    read.sealed = early.kind == FileKind::Own ? std::move(early)
                                                              : readOwnFile(folder + name, longest, true);
                    if (read.sealed.kind != FileKind::Own)
                        return;
                    std::optional<QByteArray> plain = openRecord(read.sealed.bytes, key, line, record);
                    if (!plain)
                        return;
                    const WipeOnExit wipePlain(*plain);
                    FileRead existing = readOwnFile(folder + record, kLargestRecordFile, false);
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
                for (size_t i = 0; i < batch.size(); ++i) {
                    const QString& name = names[members[from + i]];
                    if (batch[i].sealed.kind == FileKind::TooLarge)
                        outcome.refused << name;
                    switch (batch[i].found) {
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
                        writer->add(name, batch[i].sealed.identity, batch[i].sealed.bytes,
                                    batch[i].sealedDigest, batch[i].plainSize, batch[i].plainBlocks);
                        run.push_back({name, restoredName(name), &key, {}});
                        break;
                    }
                }
            }
            if (!openedAny)
                ++spent;
        }
        if (writer) {
            const std::vector<JournalEntry> entries = writer->finish();
            for (size_t i = 0; i < run.size(); ++i)
                run[i].entry = entries[i];
            commitJournal(journal, writer->size());
        }
    }
    if (!run.empty()) {
        try {
            // 3. Each encrypted file still as it was read is overwritten where it lies
            //    with its record's bytes and takes its record's name, checked to be the
            //    very file written, unless another record took that name meanwhile (that
            //    one is never replaced): then it gets its encrypted text back. Then all of
            //    them on the disk.
            JournalTexts texts(journal);
            forEachAtOnce(run.size(), [&](size_t i) {
                Opening& o = run[i];
                // Checked by opening it: an encrypted text opens only when whole.
                const QByteArray sealed = texts.text(o.entry, JournalTexts::Check::ByOpening);
                FileInPlace file(folder + o.name);
                if (file.kind() != FileKind::Own || file.identity().inode != o.entry.identity.inode) {
                    o.stage = Opening::Stage::Dropped; // gone or replaced since step 2
                    return;
                }
                if ((!unchangedSinceRead(file.identity(), o.entry.identity, readAt) &&
                     file.read(sealed.size() + 1) != sealed) ||
                    entryExists(folder + o.record)) {
                    // Changed, or its record's name taken, since step 2.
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
                    o.stage = Opening::Stage::Overwriting;
                    file.replaceWith(*plain);
                    o.stage = Opening::Stage::Overwritten;
                    stamp = file.stamp();
                }
                file.close();
                switch (renameWritten(folder + o.name, folder + o.record, stamp)) {
                case Renamed::Done:
                    o.stage = Opening::Stage::Named;
                    return;
                case Renamed::NotOurs:
                    // Another program put its own file under the encrypted name meanwhile
                    // (it has its name back) or wrote into this one: left as it is.
                    o.stage = Opening::Stage::Dropped;
                    return;
                case Renamed::Taken:
                    break;
                }
                FileInPlace again(folder + o.name);
                if (again.kind() != FileKind::Own || again.identity().inode != stamp.inode)
                    throw RunError(RunError::PathFileAccessError,
                                   QStringLiteral("Path/File access error: ") +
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
        } catch (const RunError&) {
            undoOpening(folder, run);
            throw;
        }
        removeEntry(journal);
        syncFolder(stateFolderPath(), {});
    }
    // 4. The encrypted files of records found back already go. Should that not reach the
    //    disk, the next start finds each beside its identical plain file and removes it.
    removeEntries(identical);
    outcome.restored += int(identical.size());
    syncFolder(folder, {});
    return outcome;
}

bool anyEncryptedFile(const QString& folder)
{
    return anyFileMatches(folder, encryptedPattern());
}

InterruptedWork finishInterruptedWork(const QString& folder)
{
    return settleJournal(folder);
}

bool removeStaleScratchFile(const QString& folder)
{
    const QString path = folder + kScratchFileName;
    if (!entryExists(path))
        return true;
    return wipeAndDelete(path, 89);
}

} // namespace quenlark
