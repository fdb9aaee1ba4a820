// The 8-bit text decoder on any bytes: whatever it reads is written back to bytes that
// read as the same text, and Windows-1252 keeps every byte.
#include "FuzzCheck.h"
#include "text/Text8Bit.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = quenlark::decode8Bit(bytes);
    QUENLARK_FUZZ_CHECK(quenlark::decode8Bit(quenlark::encode8Bit(text)) == text);

    QByteArray back;
    QUENLARK_FUZZ_CHECK(quenlark::encodeWindows1252(quenlark::decodeWindows1252(bytes), back));
    QUENLARK_FUZZ_CHECK(back == bytes);
    return 0;
}
