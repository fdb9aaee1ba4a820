// The record-file reader on any bytes: it fails only with a run-time error, and what it
// reads is written back to bytes that read as the same two texts.
#include "FuzzCheck.h"
#include "base/RunError.h"
#include "store/RecordFile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    quenlark::StoredRecord record;
    try {
        record = quenlark::parseRecordFile(bytes, QStringLiteral("fuzz.ACC"));
    } catch (const quenlark::RunError& error) {
        QUENLARK_FUZZ_CHECK(error.number() == quenlark::RunError::InputPastEndOfFile);
        return 0;
    }
    // An unquoted field may hold a double quote; the program never writes one.
    if (record.subject.contains(u'"') || record.body.contains(u'"'))
        return 0;
    const quenlark::StoredRecord again =
        quenlark::parseRecordFile(quenlark::storedRecordBytes(record), QStringLiteral("fuzz.ACC"));
    QUENLARK_FUZZ_CHECK(again.subject == record.subject);
    QUENLARK_FUZZ_CHECK(again.body == record.body);
    return 0;
}
