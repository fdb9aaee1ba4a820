#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace quenlark {

// This user's own folder for what the program keeps about a data folder outside it: the
// journal of an interrupted encryption or restore, and the secret that proves a journal
// was written here. The data folder is shared ground (a sync tool, other users), so
// nothing in it is ever obeyed as an instruction; this folder is the user's alone.
//
// On Linux it is $XDG_STATE_HOME/quenlark/ (~/.local/state/quenlark/ by default);
// elsewhere the program's local application-data folder. It ends with the separator.
QString stateFolderPath();

// The same folder, created (mode 0700 where the system has modes) when missing. Throws
// RunError when it cannot be made, or when something other than a folder of this user's
// stands there.
QString makeStateFolder();

// What tells one data folder from every other: its canonical path, and its device and
// inode numbers where the system has them. A folder removed and made again under the same
// path is another folder.
QByteArray folderIdentity(const QString& folder);

// This user's 32-byte secret (a 0600 file in the state folder). With 'make' it is made on
// first need; without, nothing when there is none or it is not usable. Throws RunError
// when it cannot be made.
std::optional<QByteArray> stateSecret(bool make);

// Moves a file of the state folder out of use, under a name of its own beside it; the
// new name is returned (empty when it could not be moved). Never throws.
QString setAsideInStateFolder(const QString& path);

} // namespace quenlark
