#include "protect/ProtectJournal.h"

#include "platform/KeepAlive.h"
#include "platform/RunError.h"

#include <QDir>
#include <QSysInfo>
#include <QtEndian>
#include <cstring>
#include <sodium.h>

namespace quenlark {

namespace {

const QByteArray kMagic = QByteArrayLiteral("QLKJOURNAL1\n");
constexpr char kEntryMark = 'e';
constexpr char kEndMark = 'z';
constexpr int kDigestBytes = 32;
constexpr int kTextDigestBytes = 16;
constexpr qsizetype kBufferBytes = 1 << 20;
// Far above any name the folder's listing gives.
constexpr quint32 kLongestName = 4096;

void appendNumber(QByteArray& to, quint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    to.append(bytes, 8);
}

RunError readFailure(const QFile& file, const QString& path)
{
    return RunError::fromFile(file, path, RunError::Access::Read);
}

// The journal read front to back, with the digest kept over every byte taken.
class JournalStream
{
public:
    JournalStream(QFile& file, const QString& path) : m_file(file), m_path(path)
    {
        crypto_generichash_init(&m_state, nullptr, 0, kDigestBytes);
    }
    qint64 position() const { return m_position; }
    // Bytes taken from here on are hashed into 'text' alone, or into the journal's digest
    // again when it is null.
    void hashTextInto(crypto_generichash_state* text) { m_text = text; }
    // False at the end of the file.
    bool take(char* to, qint64 count)
    {
        while (count > 0) {
            if (m_at == m_buffer.size()) {
                keepAlive();
                m_buffer = m_file.read(kBufferBytes);
                if (m_file.error() != QFileDevice::NoError)
                    throw readFailure(m_file, m_path);
                m_at = 0;
                if (m_buffer.isEmpty())
                    return false;
            }
            const qint64 n = qMin<qint64>(count, m_buffer.size() - m_at);
            if (m_hashing)
                crypto_generichash_update(m_text ? m_text : &m_state,
                                          reinterpret_cast<const unsigned char*>(m_buffer.constData() + m_at),
                                          quint64(n));
            if (to) {
                std::memcpy(to, m_buffer.constData() + m_at, size_t(n));
                to += n;
            }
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
    // The digest of all bytes taken so far; those taken after it are not hashed.
    QByteArray digest()
    {
        m_hashing = false;
        QByteArray out(kDigestBytes, Qt::Uninitialized);
        crypto_generichash_final(&m_state, reinterpret_cast<unsigned char*>(out.data()), kDigestBytes);
        return out;
    }
    // True when nothing follows.
    bool atEnd() { return m_at == m_buffer.size() && m_file.atEnd(); }

private:
    QFile& m_file;
    const QString& m_path;
    crypto_generichash_state m_state{};
    crypto_generichash_state* m_text = nullptr;
    bool m_hashing = true;
    QByteArray m_buffer;
    qsizetype m_at = 0;
    qint64 m_position = 0;
};

} // namespace

QByteArray journalTextDigest(const QByteArray& text)
{
    QByteArray digest(kTextDigestBytes, Qt::Uninitialized);
    crypto_generichash(reinterpret_cast<unsigned char*>(digest.data()), kTextDigestBytes,
                       reinterpret_cast<const unsigned char*>(text.constData()), quint64(text.size()),
                       nullptr, 0);
    return digest;
}

qint64 JournalWriter::size() const
{
    return m_written;
}

QString journalPath(const QString& folder)
{
    // The computer's own identifier where the system has one, its name otherwise.
    QByteArray machine = QSysInfo::machineUniqueId();
    if (machine.isEmpty())
        machine = QSysInfo::machineHostName().toUtf8();
    unsigned char tag[8];
    crypto_generichash(tag, sizeof tag, reinterpret_cast<const unsigned char*>(machine.constData()),
                       quint64(machine.size()), nullptr, 0);
    return folder + QStringLiteral("quenlark-") +
           QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(tag), sizeof tag).toHex()) +
           QStringLiteral(".qlkjournal");
}

struct JournalWriter::Hash
{
    crypto_generichash_state state;
};

JournalWriter::JournalWriter(const QString& path, JournalKind kind) : m_path(path), m_file(path)
{
    m_hash = std::make_unique<Hash>();
    crypto_generichash_init(&m_hash->state, nullptr, 0, kDigestBytes);
    m_buffer.reserve(kBufferBytes + 4096);
    m_buffer += kMagic;
    m_buffer += char(kind);
    crypto_generichash_update(&m_hash->state, reinterpret_cast<const unsigned char*>(m_buffer.constData()),
                              quint64(m_buffer.size()));
}

JournalWriter::~JournalWriter()
{
    if (m_finished)
        return;
    try {
        m_file.close();
        removeEntry(m_path);
    } catch (const RunError&) {
        // An unfinished journal is never used: the next start removes it.
    }
}

void JournalWriter::flush()
{
    m_file.append(m_buffer);
    m_written += m_buffer.size();
    m_buffer.clear();
}

void JournalWriter::add(const QString& name, const FileIdentity& identity, const QByteArray& sealed,
                        const QByteArray& sealedDigest)
{
    const QByteArray utf8 = name.toUtf8();
    const qsizetype from = m_buffer.size();
    m_buffer += kEntryMark;
    char length[4];
    qToLittleEndian(quint32(utf8.size()), length);
    m_buffer.append(length, 4);
    m_buffer += utf8;
    appendNumber(m_buffer, identity.inode);
    appendNumber(m_buffer, quint64(identity.size));
    appendNumber(m_buffer, quint64(identity.changeNs));
    appendNumber(m_buffer, quint64(sealed.size()));
    m_buffer += sealedDigest;
    // The text itself is covered by its own digest, which the callers make on their
    // threads; the journal's digest covers everything else.
    crypto_generichash_update(&m_hash->state,
                              reinterpret_cast<const unsigned char*>(m_buffer.constData() + from),
                              quint64(m_buffer.size() - from));
    m_entries.push_back({name, identity, m_written + m_buffer.size(), sealed.size(), sealedDigest});
    if (m_buffer.size() + sealed.size() > kBufferBytes) {
        flush();
        m_buffer = sealed;
        flush();
    } else {
        m_buffer += sealed;
    }
}

std::vector<JournalEntry> JournalWriter::finish()
{
    const qsizetype from = m_buffer.size();
    m_buffer += kEndMark;
    appendNumber(m_buffer, quint64(m_entries.size()));
    crypto_generichash_update(&m_hash->state,
                              reinterpret_cast<const unsigned char*>(m_buffer.constData() + from),
                              quint64(m_buffer.size() - from));
    flush();
    QByteArray digest(kDigestBytes, Qt::Uninitialized);
    crypto_generichash_final(&m_hash->state, reinterpret_cast<unsigned char*>(digest.data()), kDigestBytes);
    m_file.append(digest);
    m_file.close();
    m_written += digest.size();
    m_finished = true;
    return std::move(m_entries);
}

std::optional<Journal> readJournal(const QString& path)
{
    const FileRead probe = readOwnFile(path, 0, false); // its kind only: nothing is read
    if (probe.kind != FileKind::Own && probe.kind != FileKind::TooLarge)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw readFailure(file, path);
    JournalStream in(file, path);
    QByteArray magic(kMagic.size(), Qt::Uninitialized);
    char kind = 0;
    if (!in.take(magic.data(), magic.size()) || magic != kMagic || !in.take(&kind, 1) ||
        (kind != char(JournalKind::Encrypting) && kind != char(JournalKind::Restoring)))
        return std::nullopt;
    Journal journal;
    journal.kind = JournalKind(kind);
    for (;;) {
        char mark = 0;
        if (!in.take(&mark, 1))
            return std::nullopt;
        if (mark == kEndMark)
            break;
        if (mark != kEntryMark)
            return std::nullopt;
        char lengthBytes[4];
        if (!in.take(lengthBytes, 4))
            return std::nullopt;
        const quint32 length = qFromLittleEndian<quint32>(lengthBytes);
        if (length == 0 || length > kLongestName)
            return std::nullopt;
        QByteArray utf8(qsizetype(length), Qt::Uninitialized);
        quint64 inode = 0, size = 0, change = 0, sealedSize = 0;
        if (!in.take(utf8.data(), utf8.size()) || !in.takeNumber(inode) || !in.takeNumber(size) ||
            !in.takeNumber(change) || !in.takeNumber(sealedSize))
            return std::nullopt;
        const QString name = QString::fromUtf8(utf8);
        // Only a plain name in this folder: nothing that leads out of it.
        if (name.contains(u'/') || name.contains(u'\\') || name == u"." || name == u".." ||
            name.toUtf8() != utf8 || sealedSize > quint64(file.size()))
            return std::nullopt;
        QByteArray textDigest(kTextDigestBytes, Qt::Uninitialized);
        if (!in.take(textDigest.data(), textDigest.size()))
            return std::nullopt;
        const qint64 offset = in.position();
        crypto_generichash_state text;
        crypto_generichash_init(&text, nullptr, 0, kTextDigestBytes);
        in.hashTextInto(&text);
        if (!in.take(nullptr, qint64(sealedSize)))
            return std::nullopt;
        in.hashTextInto(nullptr);
        QByteArray got(kTextDigestBytes, Qt::Uninitialized);
        crypto_generichash_final(&text, reinterpret_cast<unsigned char*>(got.data()), kTextDigestBytes);
        if (got != textDigest)
            return std::nullopt;
        journal.entries.push_back(
            {name, {inode, qint64(size), qint64(change)}, offset, qint64(sealedSize), textDigest});
    }
    quint64 count = 0;
    if (!in.takeNumber(count) || count != journal.entries.size())
        return std::nullopt;
    const QByteArray expected = in.digest();
    QByteArray digest(kDigestBytes, Qt::Uninitialized);
    if (!in.take(digest.data(), kDigestBytes) || !in.atEnd() || digest != expected)
        return std::nullopt;
    return journal;
}

JournalTexts::JournalTexts(const QString& path) : m_path(path), m_file(path)
{
    if (!m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw readFailure(m_file, path);
}

QByteArray JournalTexts::text(const JournalEntry& entry, Check check)
{
    QByteArray bytes;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_file.seek(entry.offset))
            throw readFailure(m_file, m_path);
        bytes = m_file.read(entry.size);
        if (m_file.error() != QFileDevice::NoError)
            throw readFailure(m_file, m_path);
    }
    if (bytes.size() != entry.size || (check == Check::ByDigest && journalTextDigest(bytes) != entry.digest))
        throw RunError(RunError::PathFileAccessError,
                       QStringLiteral("Path/File access error: the file did not read back as written: ") +
                           QDir::toNativeSeparators(m_path));
    return bytes;
}

} // namespace quenlark
