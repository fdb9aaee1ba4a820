/*
 * readListedRecord chains readListedBytes and parseListedRecord, and both branch on
 * isProgramMadeName. Names the program makes get strict reading and parsing; any other matching
 * name is handled leniently.
 */
#include "store/ListedRecord.h"

#include "text/FieldReader.h"
#include "base/FileAccess.h"
#include "base/RunError.h"
#include "text/Text8Bit.h"

namespace quenlark {

bool isProgramMadeName(const QString& name)
{
    // Example: "09132301855.ACP" passes, with 15 characters, ".AC" at positions 11 to 13 and P
    // last; a name ending in ".acp" fails.
    if (name.size() != 15 || (!name.endsWith(u'P') && !name.endsWith(u'C')) || name.mid(11, 3) != u".AC")
        return false;
    for (int i = 0; i < 11; ++i) {
        if (name[i] < u'0' || name[i] > u'9')
            return false;
    }
    return true;
}

std::optional<QByteArray> readListedBytes(const QString& path, const QString& name)
{
    try {
        return readWholeFile(path, kLargestRecordFile);
    } catch (const RunError& error) {
        // Only a missing file whose name the program does not make is passed over; every other
        // error is rethrown unchanged.
        if (error.number() == RunError::FileNotFound && !isProgramMadeName(name))
            return std::nullopt;
        throw;
    }
}

StoredRecord parseListedRecord(const QByteArray& bytes, const QString& name)
{
    if (isProgramMadeName(name))
        return parseRecordFile(bytes, name);
    FieldReader reader(decode8Bit(bytes), name);
    StoredRecord record;
    // Each field is read only while text remains, so an empty or one-field file leaves the
    // remaining fields empty.
    if (!reader.atEnd())
        record.subject = reader.next();
    if (!reader.atEnd())
        record.body = reader.next();
    return record;
}

std::optional<StoredRecord> readListedRecord(const QString& path, const QString& name)
{
    const std::optional<QByteArray> bytes = readListedBytes(path, name);
    if (!bytes)
        return std::nullopt;
    return parseListedRecord(*bytes, name);
}

} // namespace quenlark
