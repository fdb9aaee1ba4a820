// The location-file reader on any bytes, read as the program reads the file: only its
// start, with the whole file's size. It fails only with a run-time error, and a path it
// returns is never longer than a folder path can be.
#include "FuzzCheck.h"
#include "location/DataLocationFile.h"
#include "base/RunError.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using quenlark::DataLocationFile;
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    qint64 fileSize = bytes.size();
    // The last byte stands for a file that goes on beyond what is read.
    if (!bytes.isEmpty() && bytes.back() == '\x7f') {
        bytes.chop(1);
        fileSize = DataLocationFile::kLocationBytesRead + 1;
    }
    if (bytes.size() > DataLocationFile::kLocationBytesRead)
        bytes.truncate(DataLocationFile::kLocationBytesRead);
    try {
        const QString path = DataLocationFile::folderPathIn(bytes, fileSize, QStringLiteral("fuzz.dat"));
        QUENLARK_FUZZ_CHECK(path.size() <= quenlark::kLongestFolderPath);
    } catch (const quenlark::RunError& error) {
        QUENLARK_FUZZ_CHECK(error.number() == quenlark::RunError::InputPastEndOfFile ||
                            error.number() == quenlark::RunError::PathNotFound);
        QUENLARK_FUZZ_CHECK(error.description().size() < 400);
    }
    return 0;
}
