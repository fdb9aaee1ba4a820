#include "protect/FolderProtection.h"

#include "platform/FileAccess.h"
#include "platform/FileListing.h"
#include "platform/RunError.h"
#include "protect/SealedRecord.h"

#include <QFile>
#include <QFileInfo>
#include <memory>
#include <vector>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace quenlark {

namespace {

// Each sealed record carries the password line after its two fields, as the record
// files of earlier versions did; it is added and removed in memory only.
QByteArray passwordLine(const QString& password)
{
    return '"' + password.toUtf8() + "\"\r\n";
}

// Forces the overwritten bytes to the disk; otherwise the deletion that follows drops
// them from the cache and the old text stays on the disk. The size does not change, so
// the data alone need go where the platform allows it.
bool syncToDisk(QFile& file)
{
    if (!file.flush())
        return false;
#if defined(Q_OS_WIN)
    return _commit(file.handle()) == 0;
#elif defined(Q_OS_DARWIN)
    return ::fsync(file.handle()) == 0;
#else
    return ::fdatasync(file.handle()) == 0;
#endif
}

// Writes the encrypted file and reads it back: the check must find exactly
// the bytes written, and they must open to 'plain'. A file that fails the check goes.
void writeChecked(const QString& path, const QByteArray& sealed, const RecordKey& key,
                  const QByteArray& plain)
{
    writeWholeFile(path, sealed);
    const QByteArray back = readWholeFile(path);
    std::optional<QByteArray> opened = back == sealed ? key.open(back) : std::nullopt;
    const bool good = opened && *opened == plain;
    if (opened)
        wipeBytes(*opened);
    if (!good) {
        QFile::remove(path);
        throw RunError(
            RunError::PathFileAccessError,
            QStringLiteral("Path/File access error: the encrypted file did not read back as written: ") +
                path);
    }
}

void encryptOne(const QString& plainPath, const QString& sealedPath, const RecordKey& key,
                const QByteArray& line)
{
    {
        QByteArray plain = readWholeFile(plainPath);
        const WipeOnExit wipePlain(plain);
        plain += line;
        writeChecked(sealedPath, key.seal(plain), key, plain);
    }
    wipeAndDelete(plainPath, 105);
}

// The keys of one start, one per distinct salt and limits.
class KeyRing
{
public:
    explicit KeyRing(const QString& password) : m_password(password) {}
    const RecordKey& keyFor(const KeyDerivation& how)
    {
        for (const auto& key : m_keys) {
            if (key->derivation() == how)
                return *key;
        }
        m_keys.push_back(std::make_unique<RecordKey>(m_password, how));
        return *m_keys.back();
    }

private:
    const QString& m_password;
    std::vector<std::unique_ptr<RecordKey>> m_keys;
};

// The record's bytes when 'sealed' opens under the password; nothing otherwise.
std::optional<QByteArray> openRecord(const QByteArray& sealed, KeyRing& keys, const QByteArray& line)
{
    const std::optional<KeyDerivation> how = sealedDerivation(sealed);
    if (!how)
        return std::nullopt;
    std::optional<QByteArray> plain = keys.keyFor(*how).open(sealed);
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

// Restores one record; false when its name is taken by a record of other content.
bool restoreOne(const QString& sealedPath, const QString& plainPath, const QByteArray& plain)
{
    const QFileInfo existing(plainPath);
    if (existing.exists() || existing.isSymLink()) {
        if (!existing.isFile() || readWholeFile(plainPath) != plain)
            return false;
    } else {
        writeWholeFile(plainPath, plain);
        if (readWholeFile(plainPath) != plain) {
            throw RunError(
                RunError::PathFileAccessError,
                QStringLiteral("Path/File access error: the restored file did not read back as written: ") +
                    plainPath);
        }
    }
    deleteFile(sealedPath);
    return true;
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

void wipeAndDelete(const QString& path, int lineLength)
{
    {
        QFile file(path);
        // Read-write, because opening for writing alone would cut the file to nothing
        // and leave its old blocks unwritten.
        if (!file.open(QIODevice::ReadWrite))
            throw RunError::fromFile(file, path, RunError::Access::Write);
        const qint64 size = file.size();
        const QByteArray line = QByteArray(lineLength, 'x') + "\r\n";
        const QByteArray chunk = line.repeated(qMax(1, 65536 / int(line.size())));
        for (qint64 done = 0; done < size;) {
            const qint64 n = qMin<qint64>(chunk.size(), size - done);
            if (file.write(chunk.constData(), n) != n)
                throw RunError::fromFile(file, path, RunError::Access::Write);
            done += n;
        }
        if (!syncToDisk(file))
            throw RunError::fromFile(file, path, RunError::Access::Write);
    }
    deleteFile(path);
}

void encryptRecordFiles(const QString& folder, const QString& password,
                        const std::function<void()>& beforeEach)
{
    const QStringList names = listFiles(folder, FilePattern::records());
    for (const QString& name : names) {
        const QString target = folder + encryptedName(name);
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            throw RunError(RunError::FileAlreadyExists,
                           QStringLiteral("File already exists: ") + target +
                               QStringLiteral(" (an earlier encrypted copy of ") + name +
                               QStringLiteral("; nothing was encrypted)"));
    }
    if (names.isEmpty())
        return;
    const RecordKey key(password, KeyDerivation::fresh());
    QByteArray line = passwordLine(password);
    const WipeOnExit wipeLine(line);
    for (const QString& name : names) {
        if (beforeEach)
            beforeEach();
        encryptOne(folder + name, folder + encryptedName(name), key, line);
    }
}

int restoreRecordFiles(const QString& folder, const QString& password)
{
    if (password.isEmpty())
        return 0;
    KeyRing keys(password);
    QByteArray line = passwordLine(password);
    const WipeOnExit wipeLine(line);
    int restored = 0;
    for (const QString& name : listFiles(folder, encryptedPattern())) {
        const QString sealedPath = folder + name;
        std::optional<QByteArray> plain = openRecord(readWholeFile(sealedPath), keys, line);
        if (!plain)
            continue;
        const WipeOnExit wipePlain(*plain);
        restored += restoreOne(sealedPath, folder + restoredName(name), *plain);
    }
    return restored;
}

bool anyEncryptedFile(const QString& folder)
{
    return anyFileMatches(folder, encryptedPattern());
}

void removeStaleScratchFile(const QString& folder)
{
    const QString path = folder + kScratchFileName;
    if (QFileInfo(path).isFile())
        wipeAndDelete(path, 89);
}

} // namespace quenlark
