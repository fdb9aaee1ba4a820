#pragma once

#include "store/RecordFile.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace quenlark {

// What sealing adds to the text it seals: the 64-byte header and the 16-byte tag.
constexpr qint64 kSealedOverhead = 64 + 16;
// The longest password line a sealed record carries: the password box takes at most
// 32767 characters (three UTF-8 bytes each at most), between quotation marks, CR LF.
constexpr qint64 kLongestPasswordLine = 3 * 32767 + 4;
// The longest encrypted file the program writes: the longest record it reads, its
// password line and the overhead. Anything longer is refused, never read.
constexpr qint64 kLargestSealedFile = kSealedOverhead + kLargestRecordFile + kLongestPasswordLine;

// How a key is made from a password: Argon2id with its two limits and a random salt.
// Every encrypted file carries these settings, so files made with other limits (or by
// a later version that asks for more) still open.
struct KeyDerivation
{
    static constexpr int SaltBytes = 16;

    quint64 opsLimit = 0;
    quint64 memLimit = 0;
    QByteArray salt;

    // Settings for a new encryption run: a new random salt and the interactive limits.
    static KeyDerivation fresh();
    bool operator==(const KeyDerivation&) const = default;
};

// A key derived from the user's password. Nothing but that password leads to it: there
// is no built-in key and no master password. The key bytes are wiped when it goes.
//
// A sealed file is laid out as
//   magic "QLKENC" (6 bytes), format version (1 byte), key-derivation algorithm (1 byte),
//   opsLimit and memLimit (8 bytes each, little-endian), salt (16), nonce (24),
//   ciphertext with its 16-byte tag (XChaCha20-Poly1305).
// The 64 header bytes are authenticated together with the text, so a changed limit,
// salt or nonce makes the file fail to open just as a changed byte of the text does.
// The record the file belongs to (its plain file name: record number and flag letter),
// which is not stored in the file, is authenticated too: a file renamed to another
// record's name, or to the other flag letter, does not open. Only format version 2 is
// read.
class RecordKey
{
public:
    // Derives the key (the slow step: tens of milliseconds and 64 MiB by design).
    // Throws RunError 7 when the memory for it cannot be had.
    RecordKey(const QString& password, KeyDerivation how);
    ~RecordKey();
    RecordKey(const RecordKey&) = delete;
    RecordKey& operator=(const RecordKey&) = delete;

    const KeyDerivation& derivation() const { return m_how; }

    // Encrypts 'plain', bound to the record named 'record' (its plain file name), with a
    // fresh random nonce; returns the whole file's bytes (format version 2).
    QByteArray seal(const QByteArray& plain, const QString& record) const;
    // The plain bytes, or nothing when 'sealed' was not made with this key, belongs to
    // another record than 'record', or was changed in any byte.
    std::optional<QByteArray> open(const QByteArray& sealed, const QString& record) const;
    // True exactly when open() would give the record's bytes, without making them.
    bool opens(const QByteArray& sealed, const QString& record) const;

    // How many keys this process has derived (the benchmark reports it).
    static int derivationCount();

private:
    KeyDerivation m_how;
    std::array<unsigned char, 32> m_key{};
};

// The key settings a sealed file was made with; nothing when the bytes are no file of
// this format, of a version this program does not read, or ask for key-derivation limits
// other than those this program writes (a damaged or forged header must not make the
// start spend seconds and a gigabyte on a key). Only the header is looked at.
std::optional<KeyDerivation> sealedDerivation(const QByteArray& sealed);

// At most this many keys are derived for one password at a start: each takes tens of
// milliseconds and 64 MiB, so files planted with settings of their own must not make a
// start spend minutes.
constexpr size_t kMostKeysPerStart = 32;

// Indexes of 'settings' (one per file; nothing for a file that is no sealed file)
// grouped by equal key settings, the groups most files share first. Keys are derived
// in this order, so files planted each with a salt of its own never use up the keys that
// the genuine files of a run, which share one salt, need.
std::vector<std::vector<qsizetype>>
groupsBySharedKey(const std::vector<std::optional<KeyDerivation>>& settings);

// Overwrite secrets in memory before they are released. Both detach first, so only the
// caller's own copy is wiped; pass values the caller alone holds.
void wipeBytes(QByteArray& bytes);
void wipeText(QString& text);

// Wipes a secret buffer on every way out of a scope, exceptions included.
class WipeOnExit
{
public:
    explicit WipeOnExit(QByteArray& bytes) : m_bytes(bytes) {}
    ~WipeOnExit() { wipeBytes(m_bytes); }
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;

private:
    QByteArray& m_bytes;
};

} // namespace quenlark
