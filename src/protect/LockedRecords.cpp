#include "protect/LockedRecords.h"

#include "platform/FileListing.h"
#include "platform/RunError.h"
#include "protect/FolderProtection.h"
#include "protect/ProtectFiles.h"
#include "protect/SealedRecord.h"

#include <memory>
#include <vector>

namespace quenlark {

namespace {

// As many keys as a start derives at most, and the largest encrypted file it reads.
constexpr size_t kMostKeys = 32;
constexpr qint64 kLargestSealedBytes = 2 * kLargestRecordBytes;

} // namespace

int lockedRecordCount(const QString& folder)
{
    return int(listFiles(folder, encryptedPattern()).size());
}

bool passwordOpensAny(const QString& folder, const QString& password)
{
    if (password.isEmpty())
        return false;
    std::vector<std::unique_ptr<RecordKey>> keys;
    for (const QString& name : listFiles(folder, encryptedPattern())) {
        // Nothing follows a link; what is no plain file of its own, or cannot be read
        // (another user's), is not looked at.
        FileRead sealed;
        try {
            sealed = readOwnFile(folder + name, kLargestSealedBytes, false);
        } catch (const RunError&) {
            continue;
        }
        if (sealed.kind != FileKind::Own)
            continue;
        const std::optional<KeyDerivation> how = sealedDerivation(sealed.bytes);
        if (!how)
            continue;
        const RecordKey* key = nullptr;
        for (const auto& k : keys) {
            if (k->derivation() == *how)
                key = k.get();
        }
        if (!key) {
            if (keys.size() >= kMostKeys)
                continue;
            keys.push_back(std::make_unique<RecordKey>(password, *how));
            key = keys.back().get();
        }
        std::optional<QByteArray> plain = key->open(sealed.bytes, restoredName(name));
        if (plain) {
            wipeBytes(*plain);
            return true;
        }
    }
    return false;
}

} // namespace quenlark
