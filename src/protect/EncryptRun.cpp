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
#include <QFile>
#include <QSet>
#include <algorithm>
#include <optional>
#include <sodium.h>
#include <system_error>
#include <thread>
#include <vector>

namespace quenlark {

namespace {

// The longest file name the file systems the program runs on take (bytes on POSIX, UTF-16
// units on Windows).
constexpr qsizetype kLongestFileName = 255;

QByteArray digestOf(const QByteArray& bytes)
{
    QByteArray digest(16, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), size_t(digest.size()),
                       reinterpret_cast<const unsigned char*>(bytes.constData()), quint64(bytes.size()),
                       nullptr, 0);
    return digest;
}

// True when 'name' can take the letter "E" of its encrypted name on any file system the
// program runs on.
bool encryptedNameFits(const QString& name)
{
    const QString sealed = encryptedName(name);
    return sealed.size() <= kLongestFileName && QFile::encodeName(sealed).size() <= kLongestFileName;
}

// Refuses (RunError 58) when an encrypted file already stands under the encrypted name of
// one of 'names', before anything is touched.
void refuseEarlierEncryptedCopies(const QString& folder, const QStringList& names)
{
#ifdef Q_OS_LINUX
    // One listing of the folder rather than a look-up per record; file names here are
    // told apart by letter case, as the look-up would.
    // Only names an encrypted file can have are kept: with none, nothing is looked up.
    const QStringList present = entryNames(folder, encryptedPattern());
    if (present.isEmpty())
        return;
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
}

// One record on its way to the encrypted form.
struct Sealing
{
    QString name;
    QByteArray plainDigest; // only where its identity cannot tell a change
    JournalEntry entry;
    WrittenStamp stamp; // its file once written
    // Overwriting: its plain file may hold a mix of both texts.
    enum class Stage { Journaled, Overwriting, Overwritten, Named, Dropped } stage = Stage::Journaled;
};

// The record's bytes of its encrypted text 'sealed'. Throws RunError.
QByteArray plainOf(const QByteArray& sealed, const QString& name, const RecordKey& key,
                   const QByteArray& line)
{
    std::optional<QByteArray> plain = key.open(sealed, name);
    if (!plain || !plain->endsWith(line)) {
        if (plain)
            wipeBytes(*plain);
        throw RunError(51, QStringLiteral("Internal error: an encrypted record did not open again"));
    }
    std::fill(plain->end() - line.size(), plain->end(), '\0');
    plain->chop(line.size());
    return std::move(*plain);
}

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
                QByteArray plain = plainOf(texts.text(s.entry), s.name, key, line);
                const WipeOnExit wipePlain(plain);
                FileInPlace file(folder + s.name);
                if (file.kind() != FileKind::Own || file.identity().inode != s.entry.identity.inode)
                    throw RunError(RunError::PathFileAccessError,
                                   QStringLiteral("Path/File access error: ") +
                                       QDir::toNativeSeparators(folder + s.name));
                file.replaceFromTheEnd(plain);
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

// Every record's encrypted text, checked to open under the record's name, into the
// journal; then the journal on the disk and read back. Until then no record file is
// touched, and a failure leaves nothing behind. The records are read and encrypted a batch
// at a time on all cores, and journaled in their listing order; the first, larger batch is
// read while the key is still being derived. Records that are not plain files of their
// own go to 'leftAlone'. Returns the records journaled (none: no journal is left).
std::vector<Sealing> journalRecords(const QString& folder, const QStringList& names, KeyInTheMaking& deriving,
                                    const JournalSeal& seal, const QByteArray& line, qint64 readAt,
                                    const std::function<void()>& beforeEach, QStringList& leftAlone)
{
    constexpr qsizetype kFirstBatch = 8 * kBatch;
    const QString journal = journalPath(folder);
    std::vector<Sealing> run;
    run.reserve(size_t(names.size()));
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
    StepsBehind journaling; // after the writer: done with it before it goes
    for (qsizetype from = 0; from < names.size();) {
        std::vector<Read> batch(size_t(qMin(from == 0 ? kFirstBatch : kBatch, names.size() - from)));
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
            const RecordKey& key = deriving.key();
            read.sealed = key.seal(text, name);
            if (!key.opens(read.sealed, name))
                throw RunError(51, QStringLiteral("Internal error: an encrypted record did not open again"));
            read.sealedDigest = journalTextDigest(read.sealed);
        });
        const qsizetype count = qsizetype(batch.size());
        for (qsizetype i = 0; i < count; ++i) {
            if (beforeEach)
                beforeEach();
        }
        // Journaled in listing order on a helper thread while the next batch is read.
        journaling.run([&, from, done = std::make_shared<std::vector<Read>>(std::move(batch))] {
            for (size_t i = 0; i < done->size(); ++i) {
                const QString& name = names[from + qsizetype(i)];
                const Read& read = (*done)[i];
                if (read.kind == FileKind::Missing)
                    continue; // gone since the listing: nothing to encrypt
                if (read.kind != FileKind::Own) {
                    leftAlone << name;
                    continue;
                }
                writer.add(name, read.identity, read.sealed, read.sealedDigest, read.plainSize,
                           read.plainBlocks);
                run.push_back({name, read.plainDigest, {}, {}});
            }
        });
        from += count;
    }
    journaling.wait();
    if (run.empty())
        return run;
    const std::vector<JournalEntry> entries = writer.finish();
    for (size_t i = 0; i < run.size(); ++i)
        run[i].entry = entries[i];
    commitJournal(journal, writer.size());
    return run;
}

// Each plain file still holding the text journaled is overwritten where it lies with its
// encrypted text, which leaves none of the plain text on the disk, and takes its
// encrypted name, checked to be the very file written; then all of them on the disk.
// (Should the system stop before, the journal finishes each in whatever state the disk
// kept it.) A record another program changed meanwhile is marked in 'changed'. Throws
// RunError; the caller puts the run back.
//
// Where the system can tell, each file is held alone from before it is looked at until
// it has its encrypted name: another program that has the file open leaves it plain,
// and one that opens it meanwhile waits. One that waits to write into it would write its
// text into this very file once it is let go, whatever its name by then: so before the
// file is let go, it gets its record's name and its plain text back, and that program's
// text lands under the record's name; the record is left plain.
void sealInPlace(const QString& folder, std::vector<Sealing>& run, const RecordKey& key,
                 const QByteArray& line, qint64 readAt, std::vector<char>& changed)
{
    JournalTexts texts(journalPath(folder));
    forEachAtOnce(run.size(), [&](size_t i) {
        Sealing& s = run[i];
        // Read before the file is looked at, so that the look and the write follow
        // each other as closely as they can; checked to open under the record's name,
        // which an encrypted text does only when whole.
        const QByteArray sealed = texts.text(s.entry, JournalTexts::Check::ByOpening);
        if (!key.opens(sealed, s.name))
            throw RunError(RunError::PathFileAccessError,
                           QStringLiteral("Path/File access error: the file did not read back as written: ") +
                               QDir::toNativeSeparators(journalPath(folder)));
        const QString plainPath = folder + s.name;
        FileInPlace file(plainPath, FileInPlace::Hold::Alone);
        // A record changed, replaced or removed by another program (a sync tool) since it
        // was read keeps whatever that program left, unencrypted; so does one another
        // program has open, or waits to write into.
        bool same =
            file.kind() == FileKind::Own && !file.busy() && file.identity().inode == s.entry.identity.inode;
        if (same && !unchangedSinceRead(file.identity(), s.entry.identity, readAt)) {
            QByteArray now = file.read(kLargestRecordFile + 1);
            same = !s.plainDigest.isEmpty() && digestOf(now) == s.plainDigest;
            wipeBytes(now);
        }
        if (!same || file.waiting() == FileInPlace::Waiting::Writer) {
            s.stage = Sealing::Stage::Dropped;
            changed[i] = 1;
            return;
        }
        s.stage = Sealing::Stage::Overwriting;
        file.replaceWith(sealed);
        s.stage = Sealing::Stage::Overwritten;
        s.stamp = file.stamp();
        if (!FileInPlace::renamesWhileOpen())
            file.close();
        const QString sealedPath = folder + encryptedName(s.name);
        switch (renameWritten(plainPath, sealedPath, s.stamp)) {
        case Renamed::Done:
            s.stage = Sealing::Stage::Named;
            break;
        case Renamed::Taken:
            throw RunError(RunError::FileAlreadyExists,
                           QStringLiteral("File already exists: ") + QDir::toNativeSeparators(sealedPath));
        case Renamed::NotOurs:
            // Another program put its own file under the record's name after this one
            // was written (that file has its name back), or wrote into it: it keeps
            // what that program left.
            s.stage = Sealing::Stage::Dropped;
            changed[i] = 1;
            return;
        }
        if (file.waiting() != FileInPlace::Waiting::Writer)
            return; // let go: a reader that waited reads the encrypted text
        // Should the record's name be taken meanwhile, the file stays encrypted; the
        // check once all is on the disk finds what that program writes into it.
        if (renameWritten(sealedPath, plainPath, s.stamp) != Renamed::Done)
            return;
        s.stage = Sealing::Stage::Overwritten;
        QByteArray plain = plainOf(sealed, s.name, key, line);
        const WipeOnExit wipePlain(plain);
        // From the end, as undoing does: until its first bytes are written, the file
        // still begins as its encrypted text.
        file.replaceFromTheEnd(plain);
        s.stage = Sealing::Stage::Dropped;
        changed[i] = 1;
    });
    QStringList written;
    for (size_t i = 0; i < run.size(); ++i) {
        if (run[i].stage == Sealing::Stage::Named)
            written << folder + encryptedName(run[i].name);
        else if (changed[i] && run[i].stamp.size > 0)
            written << folder + run[i].name; // its plain text put back
    }
    syncFolder(folder, written);
}

// Once on the disk, every record counted encrypted must still be its very file under its
// encrypted name; any other is named in 'leftAlone' as not encrypted. One another program
// wrote into after it took its encrypted name goes back to its record's name, unless it
// holds an encrypted text.
void checkSealedNames(const QString& folder, const std::vector<Sealing>& run,
                      const std::vector<char>& changed, QStringList& leftAlone)
{
    std::vector<std::optional<WrittenStamp>> stamps(run.size());
    forEachAtOnce(run.size(), [&](size_t i) {
        if (!changed[i] && run[i].stage == Sealing::Stage::Named)
            stamps[i] = stampOf(folder + encryptedName(run[i].name));
    });
    for (size_t i = 0; i < run.size(); ++i) {
        const Sealing& s = run[i];
        const QString sealedPath = folder + encryptedName(s.name);
        if (changed[i] || s.stage != Sealing::Stage::Named) {
            leftAlone << s.name;
            continue;
        }
        const std::optional<WrittenStamp>& now = stamps[i];
        if (now == s.stamp)
            continue;
        leftAlone << s.name;
        if (!now || readOwnFileHead(sealedPath, kLargestSealedFile, false, 6).bytes == "QLKENC")
            continue;
        quietly([&] {
            if (renameEntryUnlessTaken(sealedPath, folder + s.name))
                syncFolder(folder, {folder + s.name});
        });
    }
}

} // namespace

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
    KeyInTheMaking deriving(password, KeyDerivation::fresh());
    const QStringList names = listFiles(folder, FilePattern::records());
    refuseEarlierEncryptedCopies(folder, names);
    if (names.isEmpty())
        return outcome;
    const JournalSeal seal = *journalSealFor(folder, true);
    const qint64 readAt = wallClockNs(); // before any record is read
    std::vector<Sealing> run =
        journalRecords(folder, names, deriving, seal, line, readAt, beforeEach, outcome.leftAlone);
    const RecordKey& key = deriving.key();
    if (run.empty())
        return outcome;
    std::vector<char> changed(run.size(), 0);
    try {
        sealInPlace(folder, run, key, line, readAt, changed);
    } catch (const RunError&) {
        undoSealing(folder, run, key, line);
        throw;
    }
    checkSealedNames(folder, run, changed, outcome.leftAlone);
    // The journal goes. Should that not reach the disk, the next start finds every record
    // of it encrypted already and removes it.
    removeEntry(journalPath(folder));
    syncFolder(stateFolderPath(), {});
    return outcome;
}

} // namespace quenlark
