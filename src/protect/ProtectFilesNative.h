#pragma once

#include "base/RunError.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>

// What the system's own half of the file operations of encrypting and restoring
// (ProtectFilesPosix.cpp, or ProtectFilesFallback.cpp where there are no POSIX calls)
// gives the half that is the same everywhere. Only the protect files include this.

namespace quenlark::protectfiles {

// The error for 'path' from a system error number, told in the system's words 'reason'
// (in its own words where empty).
RunError failure(const QString& path, int number, const QString& reason = {});

// The system's own form of a path for std::filesystem.
std::filesystem::path fsPath(const QString& path);

// Renames 'from' to 'to' in one step unless something stands under 'to': true when
// renamed, false when taken; nothing where the system or the file system cannot (the
// caller then checks and renames). Throws RunError.
std::optional<bool> renameAtOnceUnlessTaken(const QString& from, const QString& to);

// Makes durable what was written in 'folder' (see syncFolder), on the calling thread.
// Throws RunError.
void syncNow(const QString& folder, const QStringList& written);

} // namespace quenlark::protectfiles
