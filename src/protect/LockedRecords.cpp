#include "protect/LockedRecords.h"

#include "base/FileListing.h"
#include "base/RunError.h"
#include "protect/FolderProtection.h"
#include "protect/ProtectFiles.h"
#include "protect/SealedRecord.h"

#include <optional>
#include <vector>

namespace quenlark {

namespace {

// What a file's header says of its key, read without following a link and without
// reading more than the header; nothing for what is no sealed file of its own.
std::optional<KeyDerivation> headerOf(const QString& path)
{
    try {
        const FileRead head = readOwnFileHead(path, kLargestSealedFile, false, kSealedOverhead);
        if (head.kind != FileKind::Own)
            return std::nullopt;
        return sealedDerivation(head.bytes);
    } catch (const RunError&) {
        return std::nullopt; // another user's file, or one that cannot be read
    }
}

} // namespace

int lockedRecordCount(const QString& folder)
{
    return int(listFiles(folder, encryptedPattern()).size());
}

bool passwordOpensAny(const QString& folder, const QString& password)
{
    if (password.isEmpty())
        return false;
    const QStringList names = listFiles(folder, encryptedPattern());
    std::vector<std::optional<KeyDerivation>> settings;
    settings.reserve(size_t(names.size()));
    for (const QString& name : names)
        settings.push_back(headerOf(folder + name));
    // The settings most files share first, as a start derives its keys: planted files
    // with salts of their own are tried last, if at all.
    size_t derived = 0;
    for (const std::vector<qsizetype>& members : groupsBySharedKey(settings)) {
        if (derived++ >= kMostKeysPerStart)
            break;
        const RecordKey key(password, *settings[size_t(members.front())]);
        for (const qsizetype i : members) {
            FileRead sealed;
            try {
                sealed = readOwnFile(folder + names[i], kLargestSealedFile, false);
            } catch (const RunError&) {
                continue;
            }
            if (sealed.kind != FileKind::Own)
                continue;
            std::optional<QByteArray> plain = key.open(sealed.bytes, restoredName(names[i]));
            if (plain) {
                wipeBytes(*plain);
                return true;
            }
        }
    }
    return false;
}

} // namespace quenlark
