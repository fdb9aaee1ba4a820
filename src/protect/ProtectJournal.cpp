/*
 * Writes and reads the journal that records, for a folder, each file's identity, keyed digests of
 * its plain 512-byte blocks and the text it is to receive, so that each file's bytes can later be
 * compared against it. JournalWriter builds a header (magic, kind, folder identity), one entry per
 * file and an end mark with the entry count, feeding everything but the texts into a keyed seal
 * appended last. checkJournal skims a journal without reading texts, compares the computed and
 * stored seals, then reads every text back through JournalTexts. entryStateOf compares a file's
 * current bytes with an entry to call it Sealed, Plain, Torn or Other.
 */
#include "protect/ProtectJournal.h"

#include "base/FileAccess.h"
#include "base/FileListing.h"
#include "base/KeepAlive.h"
#include "base/RunError.h"
#include "protect/FolderProtection.h"
#include "protect/SealedRecord.h"
#include "protect/StateFolder.h"
#include "store/RecordFile.h"

#include <QDir>
#include <QtEndian>
#include <cstring>
#include <sodium.h>

namespace quenlark {

namespace {

// Every journal starts with these bytes; skim refuses any other start.
const QByteArray kMagic = QByteArrayLiteral("QLKJOURNAL2\n");
constexpr char kEntryMark = 'e';
constexpr char kEndMark = 'z';
// The seal is a 32-byte keyed BLAKE2b digest over every byte but the texts.
constexpr int kSealBytes = 32;
constexpr int kTextDigestBytes = 16;
constexpr int kBlockDigestBytes = 16;
// Plain text is digested per 512-byte block, 16 bytes each: a 1300-byte record gives 3 blocks and
// 48 bytes of digests.
constexpr qint64 kBlockBytes = 512;
// The writer hands its buffer to the file at about 1 MiB; every 8 MiB written it asks the system
// to start writing out.
constexpr qsizetype kBufferBytes = 1 << 20;
constexpr qint64 kStartWritingEvery = qint64(8) << 20;
// A folder identity longer than this is refused before any bytes are allocated for it.
constexpr quint32 kLongestIdentity = 16384;

// Fixed-width little-endian, the same layout JournalStream::takeNumber reads back.
void appendNumber(QByteArray& to, quint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    to.append(bytes, 8);
}

void appendLength(QByteArray& to, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    to.append(bytes, 4);
}

const unsigned char* bytesOf(const QByteArray& a)
{
    return reinterpret_cast<const unsigned char*>(a.constData());
}

void initSeal(crypto_generichash_state& state, const QByteArray& secret)
{
    crypto_generichash_init(&state, bytesOf(secret), size_t(secret.size()), kSealBytes);
}

// Rounds up: 0 bytes is 0 blocks, 512 is 1, 513 is 2.
qint64 blocksOf(qint64 size)
{
    return (size + kBlockBytes - 1) / kBlockBytes;
}

// One keyed 16-byte digest of a block, the same value journalPlainBlocks stores for that block.
QByteArray blockDigest(const JournalSeal& seal, const char* data, qint64 size)
{
    QByteArray digest(kBlockDigestBytes, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), kBlockDigestBytes,
                       reinterpret_cast<const unsigned char*>(data), quint64(size), bytesOf(seal.secret),
                       size_t(seal.secret.size()));
    return digest;
}

// The journal read front to back; the bytes taken (not those skipped) go into the seal.
class JournalStream
{
public:
    // With a null seal nothing is hashed and the stream only reads.
    JournalStream(QFile& file, crypto_generichash_state* seal) : m_file(file), m_seal(seal) {}
    // Offset from the file's start of the next byte, counting bytes skipped as well as taken.
    qint64 position() const { return m_position; }
    // False at the end of the file. Throws RunError when the file cannot be read.
    bool take(char* to, qint64 count)
    {
        // Refills the buffer whenever it is used up; on false the bytes taken before the end are
        // already copied and hashed.
        while (count > 0) {
            if (m_at == m_buffer.size() && !fill())
                return false;
            const qint64 n = qMin<qint64>(count, m_buffer.size() - m_at);
            if (m_seal)
                crypto_generichash_update(
                    m_seal, reinterpret_cast<const unsigned char*>(m_buffer.constData() + m_at), quint64(n));
            std::memcpy(to, m_buffer.constData() + m_at, size_t(n));
            to += n;
            m_at += n;
            m_position += n;
            count -= n;
        }
        return true;
    }
    bool takeNumber(quint64& value)
    {
        char bytes[8];
        if (!take(bytes, 8))
            return false;
        value = qFromLittleEndian<quint64>(bytes);
        return true;
    }
    bool takeLength(quint32& value)
    {
        char bytes[4];
        if (!take(bytes, 4))
            return false;
        value = qFromLittleEndian<quint32>(bytes);
        return true;
    }
    // Passes over 'count' bytes without reading them; false when the file ends first.
    bool skip(qint64 count)
    {
        // Inside the buffer only the index moves; beyond it the position jumps, the buffer is
        // dropped and the next fill seeks. Skipped bytes never reach the seal.
        const qint64 buffered = m_buffer.size() - m_at;
        if (count <= buffered) {
            m_at += count;
            m_position += count;
            return true;
        }
        m_position += count;
        m_buffer.clear();
        m_at = 0;
        return m_position <= m_file.size() && m_file.seek(m_position);
    }
    // True only when the buffer is used up and the position is the file's size.
    bool atEnd() { return m_at == m_buffer.size() && m_position == m_file.size(); }

private:
    // Seeks only when the file's own position differs from the stream's, as after a long skip; an
    // empty read means the end.
    bool fill()
    {
        keepAlive();
        if (m_file.pos() != m_position && !m_file.seek(m_position))
            throw RunError(RunError::PathFileAccessError, QStringLiteral("Path/File access error"));
        m_buffer = m_file.read(kBufferBytes);
        if (m_file.error() != QFileDevice::NoError)
            throw RunError(RunError::PathFileAccessError, QStringLiteral("Path/File access error"));
        m_at = 0;
        return !m_buffer.isEmpty();
    }

    QFile& m_file;
    crypto_generichash_state* m_seal;
    // Read window of up to 1 MiB; m_at indexes it, while m_position is the absolute file offset.
    QByteArray m_buffer;
    qsizetype m_at = 0;
    qint64 m_position = 0;
};

// Status starts as Refused, so every early return of 'out' in skim refuses.
struct Skimmed
{
    JournalStatus status = JournalStatus::Refused;
    Journal journal;
    QByteArray expected; // the seal the bytes need
    QByteArray stored;   // the seal they carry
};

// Reads a journal's headers through to its seal, passing over the texts.
Skimmed skim(QFile& file, const JournalSeal& seal)
{
    // A field the file ends inside gives Unfinished; a field that is whole but wrong gives
    // Refused.
    Skimmed out;
    crypto_generichash_state state;
    initSeal(state, seal.secret);
    JournalStream in(file, &state);
    const auto unfinished = [&] {
        out.status = JournalStatus::Unfinished;
        return out;
    };
    QByteArray magic(kMagic.size(), Qt::Uninitialized);
    if (!in.take(magic.data(), magic.size()))
        return unfinished();
    char kind = 0;
    if (magic != kMagic)
        return out;
    if (!in.take(&kind, 1))
        return unfinished();
    if (kind != char(JournalKind::Encrypting) && kind != char(JournalKind::Restoring))
        return out;
    out.journal.kind = JournalKind(kind);
    const bool encrypting = out.journal.kind == JournalKind::Encrypting;
    quint32 identityLength = 0;
    if (!in.takeLength(identityLength))
        return unfinished();
    if (identityLength > kLongestIdentity)
        return out;
    QByteArray identity(qsizetype(identityLength), Qt::Uninitialized);
    if (!in.take(identity.data(), identity.size()))
        return unfinished();
    // Identity is compared with the seal's folder, so a journal made for another folder is
    // refused.
    if (identity != seal.folder)
        return out; // another folder's
    // An encrypting journal names record files, a restoring one names encrypted files.
    const FilePattern names = encrypting ? FilePattern::records() : encryptedPattern();
    for (;;) {
        char mark = 0;
        if (!in.take(&mark, 1))
            return unfinished();
        if (mark == kEndMark)
            break;
        if (mark != kEntryMark)
            return out;
        quint32 length = 0;
        if (!in.takeLength(length))
            return unfinished();
        if (length == 0 || length > kLongestJournalName)
            return out;
        QByteArray utf8(qsizetype(length), Qt::Uninitialized);
        quint64 inode = 0, size = 0, change = 0, plainSize = 0;
        if (!in.take(utf8.data(), utf8.size()) || !in.takeNumber(inode) || !in.takeNumber(size) ||
            !in.takeNumber(change) || !in.takeNumber(plainSize))
            return unfinished();
        // Decoding and re-encoding must give the same bytes, so invalid UTF-8, which decodes with
        // replacement characters, is refused.
        const QString name = QString::fromUtf8(utf8);
        // Only a plain name of its kind in the folder: nothing that leads out of it, and
        // no record longer than the program writes.
        if (name.contains(u'/') || name.contains(u'\\') || name.toUtf8() != utf8 || !names.matches(name) ||
            name.startsWith(u'.') || plainSize > quint64(kLargestRecordFile))
            return out;
        // Allocation is sized from plainSize, which has just been capped by kLargestRecordFile.
        QByteArray blocks(qsizetype(blocksOf(qint64(plainSize)) * kBlockDigestBytes), Qt::Uninitialized);
        quint64 sealedSize = 0;
        QByteArray textDigest(kTextDigestBytes, Qt::Uninitialized);
        if (!in.take(blocks.data(), blocks.size()) || !in.takeNumber(sealedSize))
            return unfinished();
        if (sealedSize > quint64(kLargestSealedFile))
            return out;
        if (!in.take(textDigest.data(), textDigest.size()))
            return unfinished();
        // Where the text starts, kept so JournalTexts can read it later without a scan.
        const qint64 offset = in.position();
        if (!in.skip(qint64(sealedSize)))
            return unfinished();
        out.journal.entries.push_back({name,
                                       {inode, qint64(size), qint64(change)},
                                       offset,
                                       qint64(sealedSize),
                                       textDigest,
                                       qint64(plainSize),
                                       blocks});
    }
    quint64 count = 0;
    if (!in.takeNumber(count))
        return unfinished();
    // The expected seal is final before the stored one is read; the stored 32 bytes are not part
    // of what is hashed.
    out.expected = QByteArray(kSealBytes, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char*>(out.expected.data()), kSealBytes);
    out.stored = QByteArray(kSealBytes, Qt::Uninitialized);
    // Seeks the file directly, bypassing the stream's buffer and its seal.
    if (!file.seek(in.position()))
        return out;
    for (qint64 have = 0; have < kSealBytes;) {
        const qint64 n = file.read(out.stored.data() + have, kSealBytes - have);
        if (n <= 0)
            return unfinished();
        have += n;
    }
    // Bytes beyond the end: larger than its entries allow.
    if (count != out.journal.entries.size() || file.size() != in.position() + kSealBytes)
        return out;
    out.status = JournalStatus::Finished;
    return out;
}

} // namespace

// Nothing when stateSecret gives no secret; 'make' is passed on to it.
std::optional<JournalSeal> journalSealFor(const QString& folder, bool make)
{
    std::optional<QByteArray> secret = stateSecret(make);
    if (!secret)
        return std::nullopt;
    return JournalSeal{*secret, folderIdentity(folder)};
}

// Unkeyed 16-byte digest: what each entry stores for its text and what JournalTexts::text checks
// against.
QByteArray journalTextDigest(const QByteArray& text)
{
    QByteArray digest(kTextDigestBytes, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), kTextDigestBytes, bytesOf(text),
                       quint64(text.size()), nullptr, 0);
    return digest;
}

// For a 1300-byte record, blocks start at 0, 512 and 1024, the last digesting 276 bytes.
QByteArray journalPlainBlocks(const JournalSeal& seal, const QByteArray& plain)
{
    QByteArray blocks(qsizetype(blocksOf(plain.size()) * kBlockDigestBytes), Qt::Uninitialized);
    // The keyed start is made once and copied for each block: the same digests as
    // blockDigest() gives, without taking in the key again for every 512 bytes.
    crypto_generichash_state keyed;
    crypto_generichash_init(&keyed, bytesOf(seal.secret), size_t(seal.secret.size()), kBlockDigestBytes);
    auto* out = reinterpret_cast<unsigned char*>(blocks.data());
    for (qint64 at = 0; at < plain.size(); at += kBlockBytes, out += kBlockDigestBytes) {
        crypto_generichash_state state = keyed;
        crypto_generichash_update(&state, bytesOf(plain) + at, quint64(qMin(kBlockBytes, plain.size() - at)));
        crypto_generichash_final(&state, out, kBlockDigestBytes);
    }
    // The keyed state holds material derived from the secret and is wiped before returning.
    sodium_memzero(&keyed, sizeof keyed);
    return blocks;
}

// Exactly the text means Sealed. Otherwise each 512-byte block must be either the record's own
// block or the text's bytes at the same offset, or a record block ending early followed by the
// text. Plain needs the record's size and every block plain; any mixture is Torn. Example:
// plainSize 1000 over an 1100-byte text not yet cut: block 0 is plain, block 512 holds 488 plain
// bytes then 24 of the text, block 1024 is 76 bytes of the text, so Torn.
EntryState entryStateOf(const JournalSeal& seal, const JournalEntry& entry, const QByteArray& sealed,
                        const QByteArray& bytes)
{
    if (bytes == sealed)
        return EntryState::Sealed;
    // A write of one text over the other goes from the file's start, or (putting a record
    // back) from its end, block by block; the file is never shorter than the shorter.
    const qint64 size = bytes.size();
    // A file shorter than the shorter text or longer than the longer one cannot come from either
    // write.
    if (size < qMin<qint64>(entry.plainSize, sealed.size()) ||
        size > qMax<qint64>(entry.plainSize, sealed.size()))
        return EntryState::Other;
    bool plainOnly = size == entry.plainSize;
    const auto isPlainBlock = [&](qint64 at, qint64 n) {
        return blockDigest(seal, bytes.constData() + at, n) ==
               entry.plainBlocks.mid(qsizetype(at / kBlockBytes * kBlockDigestBytes), kBlockDigestBytes);
    };
    // Bounds-checked, so a block past the text's end never counts as sealed.
    const auto isSealed = [&](qint64 at, qint64 n) {
        return at + n <= sealed.size() &&
               std::memcmp(bytes.constData() + at, sealed.constData() + at, size_t(n)) == 0;
    };
    for (qint64 at = 0; at < size; at += kBlockBytes) {
        const qint64 n = qMin(kBlockBytes, size - at);
        // The record's own block; or, where the record ends inside the block, its last
        // bytes followed by the encrypted text's (the record written over the encrypted
        // text, the file not yet cut to the record's length).
        const qint64 plainN = qMin(kBlockBytes, entry.plainSize - at);
        const bool asPlain = plainN > 0 && plainN <= n && isPlainBlock(at, plainN) &&
                             (plainN == n || isSealed(at + plainN, n - plainN));
        if (!asPlain && !isSealed(at, n))
            return EntryState::Other;
        plainOnly = plainOnly && asPlain;
    }
    return plainOnly ? EntryState::Plain : EntryState::Torn;
}

// Bytes already handed to the file; what is still buffered is not counted.
qint64 JournalWriter::size() const
{
    return m_written;
}

// One journal per folder, named by the 32 hex digits of an unkeyed 16-byte digest of the folder
// identity.
QString journalPath(const QString& folder)
{
    const QByteArray identity = folderIdentity(folder);
    unsigned char tag[16];
    crypto_generichash(tag, sizeof tag, bytesOf(identity), quint64(identity.size()), nullptr, 0);
    return stateFolderPath() + QStringLiteral("journal-") +
           QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(tag), sizeof tag).toHex()) +
           QStringLiteral(".qlkjournal");
}

struct JournalWriter::Hash
{
    crypto_generichash_state state;
};

// The comma expression makes the state folder before NewFileWriter creates the file; the header
// goes into the seal at once.
JournalWriter::JournalWriter(const QString& path, JournalKind kind, const JournalSeal& seal)
    : m_path(path), m_file((makeStateFolder(), path), NewFileWriter::Access::OwnerOnly)
{
    m_hash = std::make_unique<Hash>();
    initSeal(m_hash->state, seal.secret);
    m_buffer.reserve(kBufferBytes + 4096);
    m_buffer += kMagic;
    m_buffer += char(kind);
    appendLength(m_buffer, quint32(seal.folder.size()));
    m_buffer += seal.folder;
    crypto_generichash_update(&m_hash->state, bytesOf(m_buffer), quint64(m_buffer.size()));
}

JournalWriter::~JournalWriter()
{
    if (m_finished)
        return;
    // Closing before removal lets the entry be removed while no handle is open.
    try {
        m_file.close();
        removeEntry(m_path);
    } catch (const RunError&) {
        // An unfinished journal is never used: the next start removes it.
    }
}

// Appends the whole buffer and counts it; every further 8 MiB asks for early writing out.
void JournalWriter::flush()
{
    m_file.append(m_buffer);
    m_written += m_buffer.size();
    m_buffer.clear();
    // The disk takes the journal while the rest is made, so that its sync at the end
    // waits for little more than its last bytes.
    if (m_written - m_writingFrom >= kStartWritingEvery) {
        m_file.startWriting();
        m_writingFrom = m_written;
    }
}

// Entry headers are sealed before the text is buffered; the recorded offset is where the text will
// land in the file.
void JournalWriter::add(const QString& name, const FileIdentity& identity, const QByteArray& sealed,
                        const QByteArray& sealedDigest, qint64 plainSize, const QByteArray& plainBlocks)
{
    const QByteArray utf8 = name.toUtf8();
    const qsizetype from = m_buffer.size();
    m_buffer += kEntryMark;
    appendLength(m_buffer, quint32(utf8.size()));
    m_buffer += utf8;
    appendNumber(m_buffer, identity.inode);
    appendNumber(m_buffer, quint64(identity.size));
    appendNumber(m_buffer, quint64(identity.changeNs));
    appendNumber(m_buffer, quint64(plainSize));
    m_buffer += plainBlocks;
    appendNumber(m_buffer, quint64(sealed.size()));
    m_buffer += sealedDigest;
    // The text itself is covered by its own digest, which the callers make on their
    // threads; the seal covers everything else.
    crypto_generichash_update(&m_hash->state, bytesOf(m_buffer) + from, quint64(m_buffer.size() - from));
    // m_written plus the buffer's size is the absolute offset of the text, because the text
    // follows its header in the same buffer or in the next flush.
    m_entries.push_back(
        {name, identity, m_written + m_buffer.size(), sealed.size(), sealedDigest, plainSize, plainBlocks});
    // A text that would push the buffer past 1 MiB goes to the file in one append of its own after
    // the headers are flushed.
    if (m_buffer.size() + sealed.size() > kBufferBytes) {
        flush();
        m_buffer = sealed;
        flush();
    } else {
        m_buffer += sealed;
    }
}

// Seals the end mark and count, flushes, appends the 32-byte seal, closes, and marks the journal
// finished so the destructor leaves it in place.
std::vector<JournalEntry> JournalWriter::finish()
{
    const qsizetype from = m_buffer.size();
    m_buffer += kEndMark;
    appendNumber(m_buffer, quint64(m_entries.size()));
    crypto_generichash_update(&m_hash->state, bytesOf(m_buffer) + from, quint64(m_buffer.size() - from));
    flush();
    QByteArray digest(kSealBytes, Qt::Uninitialized);
    crypto_generichash_final(&m_hash->state, reinterpret_cast<unsigned char*>(digest.data()), kSealBytes);
    m_file.append(digest);
    m_file.close();
    m_written += digest.size();
    m_finished = true;
    return std::move(m_entries);
}

// Missing returns the default check; any other non-own kind is Refused. A file too large for
// readOwnFile is still skimmed.
JournalCheck checkJournal(const QString& path, const JournalSeal* seal)
{
    JournalCheck check;
    try {
        const FileRead probe = readOwnFile(path, 0, false); // its kind only: nothing is read
        if (probe.kind == FileKind::Missing)
            return check;
        check.status = JournalStatus::Refused;
        if (probe.kind != FileKind::Own && probe.kind != FileKind::TooLarge)
            return check;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return check;
        // With no seal, the result can only be Unfinished or Refused, since the seal comparison
        // below is never reached.
        const Skimmed skimmed = skim(file, seal ? *seal : JournalSeal{});
        if (skimmed.status == JournalStatus::Unfinished) {
            check.status = JournalStatus::Unfinished;
            return check;
        }
        // sodium_memcmp compares in constant time.
        if (!seal || skimmed.status != JournalStatus::Finished ||
            sodium_memcmp(skimmed.expected.constData(), skimmed.stored.constData(), kSealBytes) != 0)
            return check;
        // Proved: now each text must read back whole.
        JournalTexts texts(path);
        // A short read or digest mismatch throws, which the catch turns into Refused.
        for (const JournalEntry& entry : skimmed.journal.entries)
            texts.text(entry);
        check.status = JournalStatus::Finished;
        check.journal = skimmed.journal;
    } catch (const RunError&) {
        check.status = JournalStatus::Refused;
    }
    return check;
}

// Returns the seal computed from the bytes, not the one stored; empty when the file cannot be
// opened or the journal is not finished.
QByteArray journalSealBytes(const QString& path, const JournalSeal& seal)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    try {
        const Skimmed skimmed = skim(file, seal);
        return skimmed.status == JournalStatus::Finished ? skimmed.expected : QByteArray();
    } catch (const RunError&) {
        return {};
    }
}

// Unbuffered, so reads go straight to the system at the given offsets.
JournalTexts::JournalTexts(const QString& path) : m_path(path), m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw RunError::fromFile(m_file, path, RunError::Access::Read);
}

// On Unix each call reads at its own offset, with no shared position; elsewhere a mutex keeps each
// seek and read together.
QByteArray JournalTexts::text(const JournalEntry& entry, Check check)
{
    QByteArray bytes;
#ifdef Q_OS_UNIX
    // Each thread reads at its own offset: no shared position, no lock.
    bytes.resize(qsizetype(entry.size));
    const qsizetype got = readAllAt(m_file.handle(), bytes.data(), bytes.size(), entry.offset);
    if (got < 0)
        throw RunError::fromErrno(errno, m_path);
    bytes.truncate(got);
#else
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_file.seek(entry.offset))
            throw RunError::fromFile(m_file, m_path, RunError::Access::Read);
        bytes = m_file.read(entry.size);
        if (m_file.error() != QFileDevice::NoError)
            throw RunError::fromFile(m_file, m_path, RunError::Access::Read);
    }
#endif
    // A short read and a digest mismatch both throw.
    if (bytes.size() != entry.size || (check == Check::ByDigest && journalTextDigest(bytes) != entry.digest))
        throw RunError(RunError::PathFileAccessError,
                       QStringLiteral("Path/File access error: the file did not read back as written: ") +
                           QDir::toNativeSeparators(m_path));
    return bytes;
}

} // namespace quenlark
