#pragma once

#include "base/FileListing.h"

#include <QString>
#include <functional>

namespace quenlark {

// What "Start Copy" reads from the copy window and the main window.
struct CopyRequest
{
    QString from;                  // the From box
    QString to;                    // the To box
    bool clearDestination = false; // remove the destination's record files first
    bool flagged = false;          // copy flagged (private) records
    bool unflagged = false;        // copy unflagged records
    QString dataFolderShown;       // the main window's data folder box, for the reminder
};

// How the copy process talks to the user; the copy window shows these as its own boxes.
struct CopyFeedback
{
    // A message with one OK button: its text and its title.
    std::function<void(const QString& text, const QString& title)> tell;
    // A question with Yes and No buttons: its text and its title; true for Yes.
    std::function<bool(const QString& text, const QString& title)> ask;
    // The window's hourglass (true = busy).
    std::function<void(bool busy)> setBusy;
};

// Start Copy: checks the folders, asks before clearing the destination, copies the
// chosen record files, and reminds the user to restart when they went into the current
// data folder. Every refusal and failure is told through the feedback.
void startCopy(const CopyRequest& request, const CopyFeedback& feedback);

// The files a copy takes: both flags every record file, one flag its record files,
// neither every ordinary file of the folder.
FilePattern copyPattern(bool flagged, bool unflagged);

// True when both paths name one existing folder, however they are spelt (letter case
// where the file system ignores it, links, "..").
bool isSameFolder(const QString& a, const QString& b);

// Removes the record files of 'folder'; other files stay. Throws RunError.
void deleteRecordFiles(const QString& folder);

// Copies the files of 'from' that match into 'to' under the same names, each one
// atomically, several at once on up to 'threads' threads (0: as many as are worth it).
// Returns how many were copied. Throws RunError for the first file in listing order that
// failed; every file before it is copied, none after it is begun any more (those already
// under way finish whole).
int copyMatchingFiles(const QString& from, const QString& to, const FilePattern& pattern, int threads = 0);

// Copies one file, keeping its modification time. The target is replaced only by a
// complete copy: a failure leaves it as it was and no partial file behind. Throws RunError.
void copyFileAtomically(const QString& source, const QString& target);

// Creates the folder 'name' (taken as typed) inside 'parent' and returns its path.
// Throws RunError: 76 when 'parent' is missing, 75 when the folder exists already or
// the name is not allowed.
QString createFolder(const QString& parent, const QString& name);

} // namespace quenlark
