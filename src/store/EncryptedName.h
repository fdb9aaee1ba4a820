#pragma once

#include <QString>

namespace quenlark {

// The encrypted form of a record file is named with an "E" in front of the extension:
// 09132301855.ACC becomes 09132301855.EACC and back. For the program's own 15-character
// names this is the letter before the last three characters; putting it after the last
// dot keeps record files of other making (extension "ac" or "acme") findable as
// encrypted files and out of the record pattern.
QString encryptedName(const QString& plainName);
QString restoredName(const QString& encryptedName);

} // namespace quenlark
