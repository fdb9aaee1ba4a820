#pragma once

#include "store/RecordFile.h"

#include <optional>

namespace quenlark {

// A name the program gives its records: eleven digits, ".AC" and the flag letter.
bool isProgramMadeName(const QString& name);

// Reading a file the listing took for a record. A file of the program's making that
// cannot be read stops the reading with its RunError, as always. A file of another
// making (a sync tool's temporary or conflict copy whose name happens to match) never
// does: when it has vanished since the listing it is passed over (nullopt), and when it
// holds fewer than two fields it is taken with the fields it has (the rest empty).
std::optional<QByteArray> readListedBytes(const QString& path, const QString& name);
StoredRecord parseListedRecord(const QByteArray& bytes, const QString& name);
std::optional<StoredRecord> readListedRecord(const QString& path, const QString& name);

} // namespace quenlark
