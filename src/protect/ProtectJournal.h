#pragma once

#include "protect/ProtectFiles.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace quenlark {

// Encrypting and restoring write each record's new form over its old one, in the same
// file. Before the first file is touched, the encrypted text of every record taken on
// is on the disk in one journal file, so a record caught half-written by a kill, a
// crash or a failure is rebuilt from it: encrypting rolls such a record forward to its
// encrypted file, restoring rolls it back to its encrypted file (and the next restore
// opens it again). The journal holds encrypted text and keyed digests only, so it needs
// no password to be used and no wiping when it goes.
//
// The journal lives in this user's state folder (StateFolder.h), never in the data
// folder, named by a digest of the data folder's identity, and is sealed with a keyed
// BLAKE2b under the user's secret kept there: a file in the data folder is never a
// journal, and a journal this installation did not write for this very folder is never
// acted on.
//
// A journal file is laid out as
//   "QLKJOURNAL2\n" (12 bytes), the kind (1 byte: 'E' encrypting, 'R' restoring), the
//   data folder's identity (its length, 4 bytes, and its bytes);
//   for each entry: 'e', the name's length (4 bytes) and UTF-8 bytes, the file's inode
//   number, size and status-change time in nanoseconds (8 bytes each), the record's
//   plain length (8 bytes) and a 16-byte keyed digest of each 512-byte block of it,
//   the encrypted text's length (8 bytes), the text's 16-byte digest and the text itself;
//   then 'z', the number of entries (8 bytes) and a 32-byte keyed BLAKE2b of all bytes
//   before it but the texts (which their own digests cover). Numbers are little-endian.
// A journal without its full end was never finished: no file was touched after it.

enum class JournalKind : char {
    Encrypting = 'E', // entries name plain record files, to become encrypted in place
    Restoring = 'R',  // entries name encrypted files, to become plain records in place
};

// What proves a journal: the user's secret and the data folder it is about.
struct JournalSeal
{
    QByteArray secret;
    QByteArray folder; // folderIdentity()
};

// The seal for the data folder 'folder'. With 'make' the user's secret is made on first
// need (throws RunError when it cannot be); without, nothing when there is none.
std::optional<JournalSeal> journalSealFor(const QString& folder, bool make);

struct JournalEntry
{
    QString name;           // the file in the folder the entry is about
    FileIdentity identity;  // that file as it was read
    qint64 offset = 0;      // where its encrypted text lies in the journal
    qint64 size = 0;        // and how long it is
    QByteArray digest;      // the text's (journalTextDigest)
    qint64 plainSize = 0;   // the record's plain bytes: how long they are
    QByteArray plainBlocks; // and their keyed block digests (journalPlainBlocks)
    bool operator==(const JournalEntry&) const = default;
};

struct Journal
{
    JournalKind kind = JournalKind::Encrypting;
    std::vector<JournalEntry> entries;
};

// The digest a journal keeps of each text.
QByteArray journalTextDigest(const QByteArray& text);
// The keyed digests of a record's plain bytes, block by block: they tell the record's
// own bytes, or a torn mix of them and its encrypted text, without keeping the plain
// text anywhere.
QByteArray journalPlainBlocks(const JournalSeal& seal, const QByteArray& plain);

// What a file holds, measured against a journal entry and its encrypted text.
enum class EntryState {
    Sealed, // exactly the encrypted text
    Plain,  // exactly the record's plain bytes
    Torn,   // block by block one or the other, as a write of one over the other leaves it
    Other,  // anything else: not this run's to touch
};
EntryState entryStateOf(const JournalSeal& seal, const JournalEntry& entry, const QByteArray& sealed,
                        const QByteArray& bytes);

// The longest name a journal entry may carry (in UTF-8 bytes).
constexpr quint32 kLongestJournalName = 1024;

// This installation's journal for the data folder 'folder' (ending with the separator),
// in the user's state folder.
QString journalPath(const QString& folder);

// Writes a journal anew (whatever stood under its name goes first, never followed), in
// the state folder (made when missing), readable by this user alone. An unfinished
// journal is removed when the writer goes.
class JournalWriter
{
public:
    JournalWriter(const QString& path, JournalKind kind, const JournalSeal& seal);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // 'sealedDigest' is journalTextDigest(sealed), 'plainBlocks' journalPlainBlocks() of
    // the record's plain bytes. Throws RunError.
    void add(const QString& name, const FileIdentity& identity, const QByteArray& sealed,
             const QByteArray& sealedDigest, qint64 plainSize, const QByteArray& plainBlocks);
    // Writes the end and closes the file, still to be synced; returns the entries.
    // Throws RunError.
    std::vector<JournalEntry> finish();
    // The bytes written so far (all of them once finished).
    qint64 size() const;

private:
    struct Hash;
    void flush();

    QString m_path;
    NewFileWriter m_file;
    QByteArray m_buffer;
    std::unique_ptr<Hash> m_hash;
    qint64 m_written = 0;
    qint64 m_writingFrom = 0; // bytes the disk was last asked to take from
    std::vector<JournalEntry> m_entries;
    bool m_finished = false;
};

enum class JournalStatus {
    Missing,    // nothing under the name
    Unfinished, // ends before its end: no file was touched after it
    Refused,    // not one this installation finished for this folder: never acted on
    Finished,   // proved, and every text reads back whole
};

struct JournalCheck
{
    JournalStatus status = JournalStatus::Missing;
    Journal journal; // when Finished
};

// Reads the journal at 'path' and proves it against 'seal' (none: nothing is proved).
// Only its entries' headers are read until the seal is proved, so neither a huge nor a
// sparse file is read through; an entry larger than any record the program writes, or
// bytes beyond the end, refuse it. Never throws: a file that cannot be read is refused.
JournalCheck checkJournal(const QString& path, const JournalSeal* seal);

// The seal a journal's bytes would need to be proved (only for testing the reader:
// every check behind the seal can then be reached). Empty when the journal does not
// read through to its seal.
QByteArray journalSealBytes(const QString& path, const JournalSeal& seal);

// Reads entries' encrypted texts from a finished journal; several threads may read at
// once.
class JournalTexts
{
public:
    // Throws RunError.
    explicit JournalTexts(const QString& path);
    enum class Check {
        ByDigest,  // against its digest: what reached the file is what was written
        ByOpening, // by the caller, who opens the encrypted text (which opens only whole)
    };
    // The text. Throws RunError.
    QByteArray text(const JournalEntry& entry, Check check = Check::ByDigest);

private:
    QString m_path;
    QFile m_file;
    std::mutex m_mutex;
};

} // namespace quenlark
