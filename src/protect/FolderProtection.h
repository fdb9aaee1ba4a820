#pragma once

#include <QString>
#include <functional>

namespace quenlark {

class FilePattern;

// The encrypted form of a record file is named with an "E" in front of the extension:
// 09132301855.ACC becomes 09132301855.EACC and back. For the program's own 15-character
// names this is the letter before the last three characters; putting it after the last
// dot keeps record files of other making (extension "ac" or "acme") findable as
// encrypted files and out of the record pattern.
QString encryptedName(const QString& plainName);
QString restoredName(const QString& encryptedName);
// "*.EAC*": the encrypted record files.
FilePattern encryptedPattern();

// The scratch file an older version of the program decrypted through. This version
// decrypts in memory; a copy left behind is wiped and removed at start.
inline const QString kScratchFileName = QStringLiteral("thetempfilething.txt");

// Overwrites a file in place, on purpose, with lines of 'lineLength' times "x" and CR LF
// over its whole length, forces that to the disk, then deletes the file. Throws RunError.
void wipeAndDelete(const QString& path, int lineLength);

// Encrypts every record file of 'folder' (ending with the separator) under 'password'.
// One key is derived for the run. Each encrypted file is written atomically, read back
// and checked to open to the record's bytes before the plain file is wiped and deleted.
// 'beforeEach' runs before each file (the progress bar). Throws RunError at the first
// failure; every record is then either its plain file or its checked encrypted file.
// Refuses (RunError 58) before touching anything when an encrypted file of the same
// name is already there, so an older encrypted record is never overwritten.
void encryptRecordFiles(const QString& folder, const QString& password,
                        const std::function<void()>& beforeEach);

// Restores every encrypted record file of 'folder' that 'password' opens, byte for byte
// under its old name, and deletes the encrypted file once the plain one is written and
// checked. One key is derived per distinct salt found. A file the password does not
// open, that was changed, or whose plain name is taken by a record of other content
// stays encrypted, and nothing is reported for it. An empty password opens nothing.
// Returns how many records were restored. Throws RunError on a file failure.
int restoreRecordFiles(const QString& folder, const QString& password);

// True when 'folder' holds at least one encrypted record file.
bool anyEncryptedFile(const QString& folder);

// Wipes and removes a scratch file left in 'folder' by an older version.
void removeStaleScratchFile(const QString& folder);

} // namespace quenlark
