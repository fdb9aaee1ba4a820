#include "base/RunError.h"
#include "protect/FolderProtection.h"
#include "protect/ProtectFiles.h"
#include "protect/ProtectJournal.h"
#include "protect/ProtectRun.h"
#include "protect/StateFolder.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

namespace quenlark {

namespace {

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

} // namespace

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
