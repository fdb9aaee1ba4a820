// The encrypted-file reader on any bytes: the header check, and opening under a key of
// the limits the program writes. Nothing but a clean refusal may come of a bad file.
#include "FuzzCheck.h"
#include "protect/SealedRecord.h"

#include <cstdint>
#include <memory>

namespace {

const quenlark::RecordKey& fixedKey()
{
    // One derivation for the whole run (it is the slow step): the interactive limits
    // and a salt of zeros, as the seed files carry them.
    static const std::unique_ptr<quenlark::RecordKey> key = [] {
        quenlark::KeyDerivation how = quenlark::KeyDerivation::fresh();
        how.salt = QByteArray(quenlark::KeyDerivation::SaltBytes, '\0');
        return std::make_unique<quenlark::RecordKey>(QStringLiteral("fuzz"), how);
    }();
    return *key;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<quenlark::KeyDerivation> how = quenlark::sealedDerivation(bytes);
    if (how)
        QUENLARK_FUZZ_CHECK(how->salt.size() == quenlark::KeyDerivation::SaltBytes);
    const std::optional<QByteArray> plain = fixedKey().open(bytes, QStringLiteral("01010101010.ACC"));
    // Only a file sealed under this key opens, and no fuzzed input is one.
    QUENLARK_FUZZ_CHECK(!plain);
    return 0;
}
