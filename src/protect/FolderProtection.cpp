#include "protect/FolderProtection.h"

#include "platform/FileListing.h"
#include "platform/RunError.h"
#include "protect/ProtectFiles.h"
#include "protect/SealedRecord.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <memory>
#include <sodium.h>
#include <vector>

namespace quenlark {

namespace {

// The names a file has while it is between two forms. None matches the record pattern
// or the encrypted pattern, so a left-over is never listed as a record, and each says
// which step it was in: a new encrypted file before it takes its name, a plain file
// moved out of its name to be wiped, a restored file before it takes its name.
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

// A file written in the first pass and checked against its digest once on the disk.
void checkWritten(const QString& path, const QByteArray& digest, qint64 maxBytes)
{
    FileRead back = readOwnFile(path, maxBytes, true);
    const bool same = back.kind == FileKind::Own && digestOf(back.bytes) == digest;
    wipeBytes(back.bytes);
    if (!same)
        throw notAsWritten(path);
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

// One record on its way to the encrypted form.
struct Sealing
{
    QString name;
    QByteArray plainDigest;
    QString plainPath;
    QString sealedPath;
    QString tempPath;
    QString wipePath;
    QByteArray digest;
    enum class Stage { Writing, Named, MovedOut, Dropped } stage = Stage::Writing;
};

// After a failure: every record whose plain file is still under its name goes back to
// being only that (its new encrypted file, finished or not, goes); a record whose plain
// file has moved out is encrypted, and its plain file is wiped now or at the next start.
void undoSealing(std::vector<Sealing>& run)
{
    for (const Sealing& s : run) {
        switch (s.stage) {
        case Sealing::Stage::Writing:
            quietly([&] { removeEntry(s.tempPath); });
            break;
        case Sealing::Stage::Named:
            quietly([&] { removeEntry(s.sealedPath); });
            break;
        case Sealing::Stage::MovedOut:
            quietly([&] { wipeAndDelete(s.wipePath, 105); });
            break;
        case Sealing::Stage::Dropped:
            break;
        }
    }
}

// The keys of one start, one per distinct salt and limits.
class KeyRing
{
public:
    explicit KeyRing(const QString& password) : m_password(password) {}
    // Nothing when this start has already derived as many keys as it may.
    const RecordKey* keyFor(const KeyDerivation& how)
    {
        for (const auto& key : m_keys) {
            if (key->derivation() == how)
                return key.get();
        }
        if (m_keys.size() >= kMostKeysPerStart)
            return nullptr;
        m_keys.push_back(std::make_unique<RecordKey>(m_password, how));
        return m_keys.back().get();
    }

private:
    const QString& m_password;
    std::vector<std::unique_ptr<RecordKey>> m_keys;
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
    QString sealedPath;
    QString plainPath;
    QString tempPath;
    QByteArray digest;
    bool named = false;
};

QStringList tempPaths(const std::vector<Sealing>& run)
{
    QStringList paths;
    for (const Sealing& s : run)
        paths << s.tempPath;
    return paths;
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
    const QStringList names = listFiles(folder, FilePattern::records());
    for (const QString& name : names) {
        const QString target = folder + encryptedName(name);
        if (entryExists(target))
            throw RunError(RunError::FileAlreadyExists,
                           QStringLiteral("File already exists: ") + QDir::toNativeSeparators(target) +
                               QStringLiteral(" (an earlier encrypted copy of ") + name +
                               QStringLiteral("; nothing was encrypted)"));
    }
    EncryptOutcome outcome;
    if (names.isEmpty())
        return outcome;
    const RecordKey key(password, KeyDerivation::fresh());
    QByteArray line = passwordLine(password);
    const WipeOnExit wipeLine(line);
    std::vector<Sealing> run;
    run.reserve(size_t(names.size()));
    try {
        // 1. Every encrypted file written under a temporary name, checked to open to the
        //    record's bytes before it is written.
        for (const QString& name : names) {
            if (beforeEach)
                beforeEach();
            const QString plainPath = folder + name;
            FileRead plain = readOwnFile(plainPath, kLargestRecordBytes, true);
            const WipeOnExit wipePlain(plain.bytes);
            if (plain.kind == FileKind::Missing)
                continue; // gone since the listing: nothing to encrypt
            if (plain.kind != FileKind::Own) {
                outcome.leftAlone << name;
                continue;
            }
            const QByteArray plainDigest = digestOf(plain.bytes);
            plain.bytes += line;
            const QByteArray sealed = key.seal(plain.bytes, name);
            std::optional<QByteArray> check = key.open(sealed, name);
            const bool good = check && *check == plain.bytes;
            if (check)
                wipeBytes(*check);
            if (!good)
                throw RunError(51, QStringLiteral("Internal error: an encrypted record did not open again"));
            const QString sealedPath = folder + encryptedName(name);
            run.push_back({name, plainDigest, plainPath, sealedPath, sealedPath + kSealingSuffix,
                           plainPath + kWipingSuffix, digestOf(sealed)});
            writeNewFile(run.back().tempPath, sealed);
        }
        // 2. All of them on the disk, read back, then each given its name.
        syncFolder(folder, tempPaths(run));
        for (Sealing& s : run) {
            checkWritten(s.tempPath, s.digest, kLargestSealedBytes);
            if (entryExists(s.sealedPath))
                throw RunError(RunError::FileAlreadyExists, QStringLiteral("File already exists: ") +
                                                                QDir::toNativeSeparators(s.sealedPath));
            renameEntry(s.tempPath, s.sealedPath);
            s.stage = Sealing::Stage::Named;
        }
        syncFolder(folder, {});
        // 3. Only now each plain file leaves its name, and is overwritten where it lies.
        QStringList wiped;
        for (Sealing& s : run) {
            // A record changed by another program (a sync tool) since step 1 keeps its
            // newer text as its plain file; its encrypted file of the older text goes.
            FileRead now = readOwnFile(s.plainPath, kLargestRecordBytes, true);
            const bool same = now.kind == FileKind::Own && digestOf(now.bytes) == s.plainDigest;
            wipeBytes(now.bytes);
            if (now.kind == FileKind::Missing) { // removed since: the encrypted file keeps it
                s.stage = Sealing::Stage::Dropped;
                continue;
            }
            if (!same) {
                removeEntry(s.sealedPath);
                s.stage = Sealing::Stage::Dropped;
                outcome.leftAlone << s.name;
                continue;
            }
            renameEntry(s.plainPath, s.wipePath);
            s.stage = Sealing::Stage::MovedOut;
            // False when something other than the file read in step 1 was put under the
            // record's name since: it stays, under the wiping name, untouched.
            if (overwriteOwnFile(s.wipePath, 105))
                wiped << s.wipePath;
        }
        syncFolder(folder, wiped);
        // 4. The wiped files go.
        removeEntries(wiped);
        syncFolder(folder, {});
    } catch (const RunError&) {
        undoSealing(run);
        throw;
    }
    return outcome;
}

RestoreOutcome restoreRecordFiles(const QString& folder, const QString& password)
{
    RestoreOutcome outcome;
    const QStringList names = listFiles(folder, encryptedPattern());
    if (password.isEmpty()) {
        outcome.locked = int(names.size());
        return outcome;
    }
    KeyRing keys(password);
    QByteArray line = passwordLine(password);
    const WipeOnExit wipeLine(line);
    std::vector<Opening> run;
    QStringList restored; // encrypted files whose record is back under its name
    try {
        // 1. Every file the password opens written under a temporary name.
        for (const QString& name : names) {
            const QString sealedPath = folder + name;
            const QString record = restoredName(name);
            const FileRead sealed = readOwnFile(sealedPath, kLargestSealedBytes, false);
            std::optional<QByteArray> plain =
                sealed.kind == FileKind::Own ? openRecord(sealed.bytes, keys, line, record) : std::nullopt;
            if (!plain) {
                ++outcome.locked;
                continue;
            }
            const WipeOnExit wipePlain(*plain);
            const QString plainPath = folder + record;
            FileRead existing = readOwnFile(plainPath, kLargestRecordBytes, false);
            const WipeOnExit wipeExisting(existing.bytes);
            if (existing.kind == FileKind::Missing) {
                run.push_back({sealedPath, plainPath, plainPath + kOpeningSuffix, digestOf(*plain)});
                writeNewFile(run.back().tempPath, *plain);
            } else if (existing.kind == FileKind::Own && existing.bytes == *plain) {
                restored << sealedPath; // back already, by an interrupted run
            } else {
                ++outcome.locked; // a record of other content is in the way
            }
        }
        // 2. All of them on the disk, read back, then each given its record's name.
        QStringList temps;
        for (const Opening& o : run)
            temps << o.tempPath;
        syncFolder(folder, temps);
        for (Opening& o : run) {
            checkWritten(o.tempPath, o.digest, kLargestRecordBytes);
            if (entryExists(o.plainPath)) { // taken since step 1
                wipeAndDelete(o.tempPath, 89);
                o.named = true;
                ++outcome.locked;
                continue;
            }
            renameEntry(o.tempPath, o.plainPath);
            o.named = true;
            restored << o.sealedPath;
        }
        syncFolder(folder, {});
        // 3. The encrypted files of restored records go. Should that not reach the disk,
        //    the next start finds each beside its identical plain file and removes it.
        removeEntries(restored);
    } catch (const RunError&) {
        for (const Opening& o : run) {
            if (!o.named)
                quietly([&] { wipeAndDelete(o.tempPath, 89); });
        }
        throw;
    }
    outcome.restored = int(restored.size());
    return outcome;
}

bool anyEncryptedFile(const QString& folder)
{
    return anyFileMatches(folder, encryptedPattern());
}

void finishInterruptedWork(const QString& folder)
{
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
