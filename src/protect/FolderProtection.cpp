#include "protect/FolderProtection.h"

#include "platform/FileListing.h"
#include "platform/KeepAlive.h"
#include "platform/Workers.h"
#include "platform/RunError.h"
#include "protect/ProtectFiles.h"
#include "protect/ProtectJournal.h"
#include "protect/SealedRecord.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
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

// The names a file had while it was between two forms in runs of earlier builds, which
// wrote each new form into a new file. None matches the record pattern or the encrypted
// pattern, so a left-over is never listed as a record, and each says which step it was
// in: a new encrypted file before it takes its name, a plain file moved out of its name
// to be wiped, a restored file before it takes its name.
const QString kSealingSuffix = QStringLiteral(".qlkseal");
const QString kWipingSuffix = QStringLiteral(".qlkwipe");
const QString kOpeningSuffix = QStringLiteral(".qlkopen");

constexpr qint64 kLargestSealedBytes = 2 * kLargestRecordBytes;

// Every distinct salt costs a key derivation (tens of milliseconds and 64 MiB). One
// encryption run writes one salt; a start derives at most this many keys, so a folder
// planted with thousands of salts cannot stall it. Files beyond stay encrypted for a
// later start.
constexpr size_t kMostKeysPerStart = 32;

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

// The bytes of a sealed file's header (magic, limits, salt and nonce): a file that
// begins with a journal entry's header is that entry's encrypted text, whole or in part,
// since the nonce is drawn afresh for every file.
constexpr qsizetype kSealedHeaderBytes = 64;
constexpr qsizetype kSealedMagicBytes = 7;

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

// Settles what a killed or failed run left in 'folder' through this computer's journal.
// Each file of the journal is found by its inode under its old name or its new one,
// whatever state the disk kept it in. Encrypting, such a record becomes its encrypted
// file: with its encrypted text, under its encrypted name. Restoring, it goes back to
// its encrypted file, which the restore that follows opens again. A plain file changed
// since by another program (another file under the name, or bytes that are neither the
// text read nor, in part, its encrypted text) is left as it is. Then the journal goes.
// An unfinished journal goes at once: no file was touched after it.
void settleJournal(const QString& folder)
{
    const QString path = journalPath(folder);
    if (!entryExists(path))
        return;
    if (const std::optional<Journal> journal = readJournal(path)) {
        JournalTexts texts(path);
        QStringList written;
        const bool encrypting = journal->kind == JournalKind::Encrypting;
        for (const JournalEntry& entry : journal->entries) {
            const QString sealedPath = folder + (encrypting ? encryptedName(entry.name) : entry.name);
            const QString plainPath = folder + (encrypting ? entry.name : restoredName(entry.name));
            const QByteArray sealed = texts.text(entry);
            const auto ours = [&](const FileInPlace& file) {
                return file.kind() == FileKind::Own && file.identity().inode == entry.identity.inode;
            };
            if (FileInPlace file(sealedPath); file.kind() != FileKind::Missing) {
                if (!ours(file) || file.identity() == entry.identity ||
                    file.read(sealed.size() + 1) == sealed)
                    continue; // not this record's file, or as it should be
                file.replaceWith(sealed);
                written << sealedPath;
                continue;
            }
            FileInPlace file(plainPath);
            if (!ours(file))
                continue; // gone, or another file under the name
            if (encrypting && !(file.identity() == entry.identity)) {
                // A put-back after a failure cuts the file to the record's length first,
                // which may leave fewer bytes than the header; the magic and the version
                // are always there.
                const QByteArray head = file.read(kSealedHeaderBytes);
                if (head.size() < kSealedMagicBytes || head != sealed.left(head.size()))
                    continue; // changed since by another program: it keeps its newer text
            }
            file.replaceWith(sealed);
            file.close();
            if (renameEntryUnlessTaken(plainPath, sealedPath))
                written << sealedPath;
        }
        syncFolder(folder, written);
    }
    removeEntry(path);
    syncFolder(folder, {});
}

// Makes a finished journal of 'size' bytes durable. Each text is checked against its
// digest as it is read back to be written into its file. On a failure the journal goes
// (no file was touched yet) and the failure is thrown.
void commitJournal(const QString& folder, const QString& journal, qint64 size)
{
    try {
        syncFolder(folder, {journal});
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
        syncFolder(folder, {});
    }
}

// One record on its way to the encrypted form.
struct Sealing
{
    QString name;
    QByteArray plainDigest; // only where its identity cannot tell a change (see above)
    JournalEntry entry;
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
                    if (!entryExists(folder + s.name)) {
                        renameEntry(folder + encryptedName(s.name), folder + s.name);
                        s.stage = Sealing::Stage::Overwritten;
                    }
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

// The keys of one start, one per distinct salt and limits.
class KeyRing
{
public:
    explicit KeyRing(const QString& password) : m_password(password) {}
    // Nothing when this start has already derived as many keys as it may.
    // Safe to call from several threads at once.
    const RecordKey* keyFor(const KeyDerivation& how)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& key : m_keys) {
            if (key->derivation() == how)
                return key.get();
        }
        if (m_keys.size() >= kMostKeysPerStart)
            return nullptr;
        m_keys.push_back(std::make_unique<RecordKey>(m_password, how));
        return m_keys.back().get();
    }

    // Whether 'key' has opened a file: then the password is the one its files were
    // encrypted under, and each of them need only be opened once, when it is restored.
    bool opened(const RecordKey* key)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return std::find(m_opened.begin(), m_opened.end(), key) != m_opened.end();
    }
    void markOpened(const RecordKey* key)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (std::find(m_opened.begin(), m_opened.end(), key) == m_opened.end())
            m_opened.push_back(key);
    }

private:
    const QString& m_password;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<RecordKey>> m_keys;
    std::vector<const RecordKey*> m_opened;
};

// The record's bytes when 'sealed' opens under the password as the record 'record';
// nothing otherwise. The header is checked before any key is derived.
std::optional<QByteArray> openRecord(const QByteArray& sealed, KeyRing& keys, const QByteArray& line,
                                     const QString& record)
{
    const std::optional<KeyDerivation> how = sealedDerivation(sealed);
    if (!how)
        return std::nullopt;
    const RecordKey* key = keys.keyFor(*how);
    if (!key)
        return std::nullopt;
    std::optional<QByteArray> plain = key->open(sealed, record);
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

QString encryptedName(const QString& plainName)
{
    const qsizetype dot = plainName.lastIndexOf(u'.');
    return dot < 0 ? plainName : plainName.left(dot + 1) + u'E' + plainName.mid(dot + 1);
}

QString restoredName(const QString& encryptedName)
{
    const qsizetype dot = encryptedName.lastIndexOf(u'.');
    return dot < 0 ? encryptedName : encryptedName.left(dot + 1) + encryptedName.mid(dot + 2);
}

FilePattern encryptedPattern()
{
    return FilePattern(QStringLiteral("*.EAC*"));
}

bool wipeAndDelete(const QString& path, int lineLength)
{
    if (!overwriteOwnFile(path, lineLength))
        return false;
    syncOne(path);
    removeEntry(path);
    return true;
}

EncryptOutcome encryptRecordFiles(const QString& folder, const QString& password,
                                  const std::function<void()>& beforeEach)
{
    settleJournal(folder);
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
        if (isTaken(encryptedName(name)))
            throw RunError(RunError::FileAlreadyExists,
                           QStringLiteral("File already exists: ") +
                               QDir::toNativeSeparators(folder + encryptedName(name)) +
                               QStringLiteral(" (an earlier encrypted copy of ") + name +
                               QStringLiteral("; nothing was encrypted)"));
    }
    EncryptOutcome outcome;
    if (names.isEmpty())
        return outcome;
    const RecordKey& key = keyDerived();
    QByteArray line = passwordLine(password);
    const WipeOnExit wipeLine(line);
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
            QByteArray sealed;
            QByteArray sealedDigest;
        };
        constexpr qsizetype kBatch = 512;
        JournalWriter writer(journal, JournalKind::Encrypting);
        for (qsizetype from = 0; from < names.size(); from += kBatch) {
            std::vector<Read> batch(size_t(qMin(kBatch, names.size() - from)));
            forEachAtOnce(batch.size(), [&](size_t i) {
                const QString& name = names[from + qsizetype(i)];
                FileRead plain = readOwnFile(folder + name, kLargestRecordBytes, true);
                const WipeOnExit wipePlain(plain.bytes);
                Read& read = batch[i];
                read.kind = plain.kind;
                if (plain.kind != FileKind::Own)
                    return;
                read.identity = plain.identity;
                if (!unchangedSinceRead(plain.identity, plain.identity, readAt))
                    read.plainDigest = digestOf(plain.bytes);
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
                writer.add(name, batch[i].identity, batch[i].sealed, batch[i].sealedDigest);
                run.push_back({name, batch[i].plainDigest, {}});
            }
        }
        if (run.empty())
            return outcome;
        const std::vector<JournalEntry> entries = writer.finish();
        for (size_t i = 0; i < run.size(); ++i)
            run[i].entry = entries[i];
        commitJournal(folder, journal, writer.size());
    }
    try {
        // 2. Each plain file still holding the text read in step 1 is overwritten where it
        //    lies with its encrypted text, which leaves none of the plain text on the
        //    disk, and takes its encrypted name; then all of them on the disk. (Should the
        //    system stop before, the journal finishes each in whatever state the disk
        //    kept it.)
        JournalTexts texts(journal);
        std::vector<char> changed(run.size(), 0);
        forEachAtOnce(run.size(), [&](size_t i) {
            Sealing& s = run[i];
            FileInPlace file(folder + s.name);
            if (file.kind() == FileKind::Missing) { // removed since by another program
                s.stage = Sealing::Stage::Dropped;
                return;
            }
            // A record changed by another program (a sync tool) since step 1 keeps its
            // newer text as its plain file.
            bool same = file.kind() == FileKind::Own;
            if (same && !unchangedSinceRead(file.identity(), s.entry.identity, readAt)) {
                QByteArray now = file.read(kLargestRecordBytes + 1);
                same = !s.plainDigest.isEmpty() && digestOf(now) == s.plainDigest;
                wipeBytes(now);
            }
            if (!same) {
                s.stage = Sealing::Stage::Dropped;
                changed[i] = 1;
                return;
            }
            const QByteArray sealed = texts.text(s.entry);
            s.stage = Sealing::Stage::Overwriting;
            file.replaceWith(sealed);
            s.stage = Sealing::Stage::Overwritten;
            file.close();
            const QString sealedPath = folder + encryptedName(s.name);
            if (!renameEntryUnlessTaken(folder + s.name, sealedPath))
                throw RunError(RunError::FileAlreadyExists, QStringLiteral("File already exists: ") +
                                                                QDir::toNativeSeparators(sealedPath));
            s.stage = Sealing::Stage::Named;
        });
        QStringList written;
        for (size_t i = 0; i < run.size(); ++i) {
            if (changed[i])
                outcome.leftAlone << run[i].name;
            else if (run[i].stage == Sealing::Stage::Named)
                written << folder + encryptedName(run[i].name);
        }
        syncFolder(folder, written);
    } catch (const RunError&) {
        undoSealing(folder, run, key, line);
        throw;
    }
    // 4. The journal goes. Should that not reach the disk, the next start finds every
    //    record of it encrypted already and removes it.
    removeEntry(journal);
    syncFolder(folder, {});
    return outcome;
}

RestoreOutcome restoreRecordFiles(const QString& folder, const QString& password)
{
    RestoreOutcome outcome;
    settleJournal(folder);
    const QStringList names = listFiles(folder, encryptedPattern());
    if (password.isEmpty()) {
        outcome.locked = int(names.size());
        return outcome;
    }
    KeyRing keys(password);
    QByteArray line = passwordLine(password);
    const WipeOnExit wipeLine(line);
    const QString journal = journalPath(folder);
    const qint64 readAt = wallClockNs(); // before any file is read
    std::vector<Opening> run;
    QStringList identical; // encrypted files whose record is back under its name already
    {
        // 1. Every file the password opens, whose record's name is free, into the journal
        //    as it is; then the journal on the disk and read back. Until then no file is
        //    touched. The files are read and opened a batch at a time on all cores.
        enum class Found { Locked, Free, Identical };
        struct Read
        {
            Found found = Found::Locked;
            FileRead sealed;
            QByteArray sealedDigest;
        };
        constexpr qsizetype kBatch = 512;
        std::optional<JournalWriter> writer;
        for (qsizetype from = 0; from < names.size(); from += kBatch) {
            std::vector<Read> batch(size_t(qMin(kBatch, names.size() - from)));
            forEachAtOnce(batch.size(), [&](size_t i) {
                const QString& name = names[from + qsizetype(i)];
                const QString record = restoredName(name);
                // Only a file of its own is overwritten where it lies; one with a second
                // name stays as it is.
                Read& read = batch[i];
                read.sealed = readOwnFile(folder + name, kLargestSealedBytes, true);
                if (read.sealed.kind != FileKind::Own)
                    return;
                const std::optional<KeyDerivation> how = sealedDerivation(read.sealed.bytes);
                const RecordKey* key = how ? keys.keyFor(*how) : nullptr;
                if (!key)
                    return;
                if (keys.opened(key) && !entryExists(folder + record)) {
                    // Opened in step 2; should it not open, it stays as it is.
                    read.found = Found::Free;
                    read.sealedDigest = journalTextDigest(read.sealed.bytes);
                    return;
                }
                std::optional<QByteArray> plain = openRecord(read.sealed.bytes, keys, line, record);
                if (!plain)
                    return;
                keys.markOpened(key);
                const WipeOnExit wipePlain(*plain);
                FileRead existing = readOwnFile(folder + record, kLargestRecordBytes, false);
                const WipeOnExit wipeExisting(existing.bytes);
                if (existing.kind == FileKind::Missing) {
                    read.found = Found::Free;
                    read.sealedDigest = journalTextDigest(read.sealed.bytes);
                } else if (existing.kind == FileKind::Own && existing.bytes == *plain)
                    read.found = Found::Identical; // back already, by an interrupted run
                // otherwise a record of other content is in the way
            });
            for (size_t i = 0; i < batch.size(); ++i) {
                const QString& name = names[from + qsizetype(i)];
                switch (batch[i].found) {
                case Found::Locked:
                    ++outcome.locked;
                    break;
                case Found::Identical:
                    identical << folder + name;
                    break;
                case Found::Free:
                    if (!writer)
                        writer.emplace(journal, JournalKind::Restoring);
                    writer->add(name, batch[i].sealed.identity, batch[i].sealed.bytes, batch[i].sealedDigest);
                    run.push_back({name, restoredName(name), {}});
                    break;
                }
            }
        }
        if (writer) {
            const std::vector<JournalEntry> entries = writer->finish();
            for (size_t i = 0; i < run.size(); ++i)
                run[i].entry = entries[i];
            commitJournal(folder, journal, writer->size());
        }
    }
    if (!run.empty()) {
        try {
            // 2. Each encrypted file still as it was read is overwritten where it lies
            //    with its record's bytes and takes its record's name, unless another
            //    record took that name meanwhile (that one is never replaced): then it gets
            //    its encrypted text back. Then all of them on the disk.
            JournalTexts texts(journal);
            forEachAtOnce(run.size(), [&](size_t i) {
                Opening& o = run[i];
                FileInPlace file(folder + o.name);
                if (file.kind() != FileKind::Own) { // gone or replaced since step 1
                    o.stage = Opening::Stage::Dropped;
                    return;
                }
                // Checked by opening it: an encrypted text opens only when whole.
                const QByteArray sealed = texts.text(o.entry, JournalTexts::Check::ByOpening);
                if ((!unchangedSinceRead(file.identity(), o.entry.identity, readAt) &&
                     file.read(sealed.size() + 1) != sealed) ||
                    entryExists(folder + o.record)) {
                    // Changed, or its record's name taken, since step 1.
                    o.stage = Opening::Stage::Dropped;
                    return;
                }
                {
                    std::optional<QByteArray> plain = openRecord(sealed, keys, line, o.record);
                    if (!plain) { // damaged since it was encrypted: it stays as it is
                        o.stage = Opening::Stage::Dropped;
                        return;
                    }
                    const WipeOnExit wipePlain(*plain);
                    o.stage = Opening::Stage::Overwriting;
                    file.replaceWith(*plain);
                    o.stage = Opening::Stage::Overwritten;
                }
                const quint64 inode = file.identity().inode;
                file.close();
                if (!renameEntryUnlessTaken(folder + o.name, folder + o.record)) {
                    FileInPlace again(folder + o.name);
                    if (again.kind() != FileKind::Own || again.identity().inode != inode)
                        throw RunError(RunError::PathFileAccessError,
                                       QStringLiteral("Path/File access error: ") +
                                           QDir::toNativeSeparators(folder + o.name));
                    again.replaceWith(sealed);
                    o.stage = Opening::Stage::RolledBack;
                    return;
                }
                o.stage = Opening::Stage::Named;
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

void finishInterruptedWork(const QString& folder)
{
    settleJournal(folder);
    const QStringList leftOvers =
        QDir(folder).entryList({QLatin1Char('*') + kSealingSuffix, QLatin1Char('*') + kWipingSuffix,
                                QLatin1Char('*') + kOpeningSuffix},
                               QDir::Files | QDir::System | QDir::Hidden);
    QStringList wiped;
    for (const QString& name : leftOvers) {
        const QString path = folder + name;
        if (name.endsWith(kSealingSuffix)) {
            // A new encrypted file that never took its name: its plain record is still there.
            const QString sealedName = name.chopped(kSealingSuffix.size());
            if (entryExists(folder + restoredName(sealedName)))
                removeEntry(path);
            else if (!entryExists(folder + sealedName))
                renameEntry(path, folder + sealedName); // the only copy: keep it
            continue;
        }
        // A plain file moved aside after its encrypted file was complete, or a restored
        // file that never took its name while its encrypted file is still there: wiped and
        // gone. A killed run may leave thousands, so they are wiped first and synced once.
        const bool aside = name.endsWith(kWipingSuffix);
        const QString plainName = name.chopped(aside ? kWipingSuffix.size() : kOpeningSuffix.size());
        if (entryExists(folder + encryptedName(plainName)) && overwriteOwnFile(path, aside ? 105 : 89))
            wiped << path;
    }
    if (wiped.isEmpty())
        return;
    syncFolder(folder, wiped);
    removeEntries(wiped);
}

bool removeStaleScratchFile(const QString& folder)
{
    const QString path = folder + kScratchFileName;
    if (!entryExists(path))
        return true;
    return wipeAndDelete(path, 89);
}

} // namespace quenlark
