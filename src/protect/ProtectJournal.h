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
// opens it again). The journal holds encrypted text only, so it needs no password to be
// used and no wiping when it goes.
//
// A journal file is laid out as
//   "QLKJOURNAL1\n" (12 bytes), the kind (1 byte: 'E' encrypting, 'R' restoring),
//   for each entry: 'e', the name's length (4 bytes) and UTF-8 bytes, the file's inode
//   number, size and status-change time in nanoseconds (8 bytes each), the encrypted
//   text's length (8 bytes), the text's 16-byte BLAKE2b digest and the text itself,
//   then 'z', the number of entries (8 bytes) and a 32-byte BLAKE2b digest of all bytes
//   before it but the texts (which their own digests cover). Numbers are little-endian.
//   A journal without its full end, or whose digests do not match, was never finished:
//   no file was touched after it.

enum class JournalKind : char {
    Encrypting = 'E', // entries name plain record files, to become encrypted in place
    Restoring = 'R',  // entries name encrypted files, to become plain records in place
};

struct JournalEntry
{
    QString name;          // the file in the folder the entry is about
    FileIdentity identity; // that file as it was read
    qint64 offset = 0;     // where its encrypted text lies in the journal
    qint64 size = 0;       // and how long it is
    QByteArray digest;     // the text's (journalTextDigest)
    bool operator==(const JournalEntry&) const = default;
};

struct Journal
{
    JournalKind kind = JournalKind::Encrypting;
    std::vector<JournalEntry> entries;
};

// The digest a journal keeps of each text.
QByteArray journalTextDigest(const QByteArray& text);

// This computer's journal in 'folder' (ending with the separator). The name carries a
// tag of the computer: a data folder that a sync tool shares may bring another
// computer's journal, which is that computer's to finish and is never used or removed
// here. The name matches neither record files nor encrypted files.
QString journalPath(const QString& folder);

// Writes a journal anew (whatever stood under its name goes first, never followed).
// An unfinished journal is removed when the writer goes.
class JournalWriter
{
public:
    JournalWriter(const QString& path, JournalKind kind);
    ~JournalWriter();
    JournalWriter(const JournalWriter&) = delete;
    JournalWriter& operator=(const JournalWriter&) = delete;

    // 'sealedDigest' is journalTextDigest(sealed). Throws RunError.
    void add(const QString& name, const FileIdentity& identity, const QByteArray& sealed,
             const QByteArray& sealedDigest);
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
    std::vector<JournalEntry> m_entries;
    bool m_finished = false;
};

// Reads the journal at 'path' through and checks it; nothing when no finished and
// intact journal stands there. Throws RunError when it cannot be read.
std::optional<Journal> readJournal(const QString& path);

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
