/*
 * Seals record bytes into an encrypted file that describes its own key settings, and opens such
 * files again, using libsodium's Argon2id and XChaCha20-Poly1305. KeyDerivation::fresh picks the
 * limits and salt for a new run. RecordKey derives the 32-byte key once, and seal writes the
 * header holding those settings ahead of the text. Reading runs the other way: sealedDerivation
 * parses and checks a header without any key, so a key is derived only for settings this program
 * writes. Then open or opens authenticates the header, the record name and the text together.
 */
#include "protect/SealedRecord.h"

#include <algorithm>

#include <QHash>

#include "base/RunError.h"

#include <QtEndian>
#include <atomic>
#include <cstring>
#include <sodium.h>

namespace quenlark {

namespace {

constexpr char kMagic[] = {'Q', 'L', 'K', 'E', 'N', 'C'};
constexpr int kMagicBytes = int(sizeof kMagic);
// Version 2 authenticates the record's plain file name with the header and the text.
// (Version 1, which bound no name and so let a file renamed over another record's name
// open as that record, was never released and is not read.)
constexpr quint8 kVersion = 2;
// Offsets in the header: the magic takes bytes 0 to 5, followed by the version and algorithm
// bytes. So opsLimit starts at 8, memLimit at 16, the salt at 24 and the nonce at 40, and the
// 24-byte nonce ends the header at 64.
constexpr int kOpsAt = kMagicBytes + 2;
constexpr int kMemAt = kOpsAt + 8;
constexpr int kSaltAt = kMemAt + 8;
constexpr int kNonceAt = kSaltAt + KeyDerivation::SaltBytes;
constexpr int kHeaderBytes = kNonceAt + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int kTagBytes = crypto_aead_xchacha20poly1305_ietf_ABYTES;

// Pins the layout that readers of existing files expect; any change to an offset or to the
// library's nonce size stops the build.
static_assert(kHeaderBytes == 64);
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == 32);

// The key-derivation limits a file may ask for: the ones this program writes. A later
// version that writes others adds them here. Anything else is a damaged or forged
// header and is refused before any key is derived.
struct Limits
{
    quint64 ops;
    quint64 mem;
};
// sealedDerivation refuses a file whose limits match no entry here. Changing the limits fresh()
// writes without keeping the old pair here would leave earlier files unreadable.
constexpr Limits kAcceptedLimits[] = {
    {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE},
};

bool accepted(quint64 ops, quint64 mem)
{
    for (const Limits& l : kAcceptedLimits) {
        if (l.ops == ops && l.mem == mem)
            return true;
    }
    return false;
}

// The data authenticated beside the text: the header and the name of the record the file
// belongs to.
QByteArray associatedData(const unsigned char* header, const QString& record)
{
    // The whole 64-byte header goes in first, so a change to any limit, the salt or the nonce
    // fails authentication. The record name's UTF-8 bytes follow it.
    QByteArray ad(reinterpret_cast<const char*>(header), kHeaderBytes);
    ad += record.toUtf8();
    return ad;
}

// Counts every derivation attempt, including failed ones, because the constructor increments it
// before checking the result.
std::atomic<int> g_derivations{0};

void ensureSodium()
{
    // The function-local static runs sodium_init once, thread-safely; if that failed, every later
    // call throws again.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw RunError(51, QStringLiteral("Internal error: the cryptography library could not start"));
}

const unsigned char* bytesOf(const QByteArray& a)
{
    return reinterpret_cast<const unsigned char*>(a.constData());
}

unsigned char* bytesOf(QByteArray& a)
{
    return reinterpret_cast<unsigned char*>(a.data());
}

} // namespace

KeyDerivation KeyDerivation::fresh()
{
    ensureSodium();
    KeyDerivation how;
    how.opsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    how.memLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    how.salt.resize(SaltBytes);
    randombytes_buf(how.salt.data(), SaltBytes);
    return how;
}

RecordKey::RecordKey(const QString& password, KeyDerivation how) : m_how(std::move(how))
{
    ensureSodium();
    // This UTF-8 copy of the password is wiped right after hashing, whether or not the hash
    // succeeded.
    QByteArray secret = password.toUtf8();
    const int failed = crypto_pwhash(m_key.data(), m_key.size(), secret.constData(), quint64(secret.size()),
                                     bytesOf(m_how.salt), m_how.opsLimit, size_t(m_how.memLimit),
                                     crypto_pwhash_ALG_ARGON2ID13);
    wipeBytes(secret);
    ++g_derivations;
    if (failed)
        throw RunError(7, QStringLiteral("Out of memory: the key could not be made from the password"));
}

RecordKey::~RecordKey()
{
    // sodium_memzero is used because a plain store to memory that is about to go away may be
    // dropped by the compiler.
    sodium_memzero(m_key.data(), m_key.size());
}

int RecordKey::derivationCount()
{
    return g_derivations.load();
}

QByteArray RecordKey::seal(const QByteArray& plain, const QString& record) const
{
    // Sized exactly as header + text + tag; for example, a 100-byte record gives 64 + 100 + 16 =
    // 180 bytes.
    QByteArray out(kHeaderBytes + plain.size() + kTagBytes, Qt::Uninitialized);
    unsigned char* p = bytesOf(out);
    std::memcpy(p, kMagic, kMagicBytes);
    p[kMagicBytes] = kVersion;
    p[kMagicBytes + 1] = quint8(crypto_pwhash_ALG_ARGON2ID13);
    qToLittleEndian<quint64>(m_how.opsLimit, p + kOpsAt);
    qToLittleEndian<quint64>(m_how.memLimit, p + kMemAt);
    std::memcpy(p + kSaltAt, m_how.salt.constData(), KeyDerivation::SaltBytes);
    // A fresh random nonce is drawn for each seal, because one key seals many files of a run.
    randombytes_buf(p + kNonceAt, crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
    // Taken after the header is complete, so the associated data covers the nonce just drawn.
    const QByteArray ad = associatedData(p, record);
    unsigned long long sealedBytes = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(p + kHeaderBytes, &sealedBytes, bytesOf(plain),
                                               quint64(plain.size()), bytesOf(ad), quint64(ad.size()),
                                               nullptr, p + kNonceAt, m_key.data());
    return out;
}

std::optional<QByteArray> RecordKey::open(const QByteArray& sealed, const QString& record) const
{
    // A file made with another salt or other limits is refused before any cryptography runs, since
    // this key could not open it anyway.
    const std::optional<KeyDerivation> how = sealedDerivation(sealed);
    if (!how || *how != m_how)
        return std::nullopt;
    const unsigned char* p = bytesOf(sealed);
    const QByteArray ad = associatedData(p, record);
    // sealedDerivation has already ensured at least 80 bytes, so this size is never negative; an
    // 80-byte file opens to an empty record.
    QByteArray plain(sealed.size() - kHeaderBytes - kTagBytes, Qt::Uninitialized);
    unsigned long long plainBytes = 0;
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(bytesOf(plain), &plainBytes, nullptr, p + kHeaderBytes,
                                                   quint64(sealed.size() - kHeaderBytes), bytesOf(ad),
                                                   quint64(ad.size()), p + kNonceAt, m_key.data()) != 0) {
        return std::nullopt;
    }
    return plain;
}

bool RecordKey::opens(const QByteArray& sealed, const QString& record) const
{
    const std::optional<KeyDerivation> how = sealedDerivation(sealed);
    if (!how || *how != m_how)
        return false;
    const unsigned char* p = bytesOf(sealed);
    const QByteArray ad = associatedData(p, record);
    // The tag is the last 16 bytes, directly after the text; the detached call takes it
    // separately.
    const qint64 textBytes = sealed.size() - kHeaderBytes - kTagBytes;
    // With nowhere to put the plain bytes, the library checks the tag alone: the text
    // opens exactly when its tag is right, and the tag costs a third of the opening.
    return crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
               nullptr, nullptr, p + kHeaderBytes, quint64(textBytes), p + kHeaderBytes + textBytes,
               bytesOf(ad), quint64(ad.size()), p + kNonceAt, m_key.data()) == 0;
}

std::optional<KeyDerivation> sealedDerivation(const QByteArray& sealed)
{
    if (sealed.size() < kHeaderBytes + kTagBytes || std::memcmp(sealed.constData(), kMagic, kMagicBytes) != 0)
        return std::nullopt;
    const unsigned char* p = bytesOf(sealed);
    if (p[kMagicBytes] != kVersion || p[kMagicBytes + 1] != quint8(crypto_pwhash_ALG_ARGON2ID13)) {
        return std::nullopt;
    }
    KeyDerivation how;
    how.opsLimit = qFromLittleEndian<quint64>(p + kOpsAt);
    how.memLimit = qFromLittleEndian<quint64>(p + kMemAt);
    // The limits are checked before the salt is read or any key derived.
    if (!accepted(how.opsLimit, how.memLimit))
        return std::nullopt;
    how.salt = sealed.mid(kSaltAt, KeyDerivation::SaltBytes);
    return how;
}

void wipeBytes(QByteArray& bytes)
{
    if (!bytes.isEmpty())
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    bytes.clear();
}

void wipeText(QString& text)
{
    if (!text.isEmpty())
        sodium_memzero(text.data(), size_t(text.size()) * sizeof(QChar));
    text.clear();
}

std::vector<std::vector<qsizetype>>
groupsBySharedKey(const std::vector<std::optional<KeyDerivation>>& settings)
{
    QHash<QByteArray, size_t> groupOf;
    std::vector<std::vector<qsizetype>> groups;
    for (size_t i = 0; i < settings.size(); ++i) {
        const std::optional<KeyDerivation>& how = settings[i];
        if (!how)
            continue;
        // The group key joins the salt bytes with both limits, so equal keys mean equal settings.
        const QByteArray group =
            how->salt + QByteArray::number(how->opsLimit) + ':' + QByteArray::number(how->memLimit);
        auto it = groupOf.find(group);
        if (it == groupOf.end()) {
            it = groupOf.insert(group, groups.size());
            groups.emplace_back();
        }
        groups[it.value()].push_back(qsizetype(i));
    }
    // Larger groups come first, and stable_sort keeps the first-seen order among groups of equal
    // size. For example, settings A, none, B, A give [[0,3],[2]].
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto& a, const auto& b) { return a.size() > b.size(); });
    return groups;
}

} // namespace quenlark
