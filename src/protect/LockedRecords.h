#pragma once

#include <QString>

namespace quenlark {

// How many encrypted record files 'folder' (ending with the separator) holds: the
// records still locked there.
int lockedRecordCount(const QString& folder);

// Whether 'password' opens at least one encrypted record file of 'folder'. Used to tell
// a mistyped password at start from one that opens some files, and to warn before new
// records are locked under a password other than the one the folder's locked records
// need. Reads the files but changes nothing. One key is derived per distinct key
// setting met, at most as many as a start derives; the looking stops at the first file
// that opens. An empty password opens nothing. Throws RunError only when the memory for
// a key cannot be had.
bool passwordOpensAny(const QString& folder, const QString& password);

} // namespace quenlark
