#pragma once

#include "store/EncryptedName.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace quenlark {

class FilePattern;

// "*.EAC*": the encrypted record files.
FilePattern encryptedPattern();

// The scratch file an older version of the program decrypted through. This version
// decrypts in memory; a copy left behind is wiped and removed at start, when it is a
// regular file with one name.
inline const QString kScratchFileName = QStringLiteral("thetempfilething.txt");

// Overwrites a file in place, on purpose, with lines of 'lineLength' times "x" and CR LF
// over its whole length, forces that to the disk, then deletes the file. Only a regular
// file with one name is touched: a link, or a file that has a second name elsewhere, is
// left alone and false returned. Throws RunError.
bool wipeAndDelete(const QString& path, int lineLength);

struct EncryptOutcome
{
    // Record files left plain: not a plain file of their own (a link, a file with a
    // second name, something larger than any record the program writes), a file this
    // user may not write, or a name too long to take the letter "E": neither they nor
    // what they point to were read, encrypted, wiped or removed. Also a record changed or
    // replaced by another program while the run went on (it keeps its newer text,
    // unencrypted), one that went missing meanwhile, and one an interrupted run left in
    // no state it could have left it in.
    QStringList leftAlone;
};

// Encrypts every record file of 'folder' (ending with the separator) under 'password'.
// One key is derived for the run. Every record's encrypted text is on the disk in a
// journal (in the user's state folder) before any record file is touched; then each plain
// file is overwritten where it lies with its encrypted text and takes its encrypted name,
// checked to hold the very file written. A kill at any instant is settled by
// finishInterruptedWork() from the journal (see docs/ARCHITECTURE.md). On return every
// record not in leftAlone is under its encrypted name with its encrypted text, on the
// disk. 'beforeEach' runs before each file (the progress bar). Throws RunError at the
// first failure, after putting every record back to its plain file as it was. Refuses
// (RunError 58) before touching anything when an encrypted file of the same name is
// already there, so an older encrypted record is never overwritten.
EncryptOutcome encryptRecordFiles(const QString& folder, const QString& password,
                                  const std::function<void()>& beforeEach);

struct RestoreOutcome
{
    int restored = 0; // records brought back (or found already back) under their names
    int locked = 0;   // encrypted files left as they were
    // Encrypted files refused unread because they are longer than any the program
    // writes (counted in locked too).
    QStringList refused;
    // Files an interrupted run left in no state it could have left them in: left as they
    // are.
    QStringList leftAlone;
};

// Restores every encrypted record file of 'folder' that 'password' opens, byte for byte
// under its old name: journaled as it is, then overwritten where it lies with its
// record's bytes and renamed. One key is derived per distinct salt found, those most
// files share first; a salt that opens nothing counts against the keys a start may
// derive, one that opens a file does not. A file the password does not open, whose
// header asks for other key limits, that was changed, renamed or swapped with another,
// that has a second name, or whose plain name is taken by a record of other content,
// stays encrypted and unchanged and is counted as locked. An empty password opens
// nothing. Throws RunError on a file failure, after giving every file not yet under its
// record's name its encrypted text back.
RestoreOutcome restoreRecordFiles(const QString& folder, const QString& password);

// True when 'folder' holds at least one encrypted record file.
bool anyEncryptedFile(const QString& folder);

struct InterruptedWork
{
    // A journal for this folder that this installation cannot prove it wrote (damaged,
    // another folder's, sealed with another secret), moved aside in the state folder
    // unused: its new path.
    QString setAside;
    // Files of the journal left exactly as they are, because they hold neither the
    // record's text, nor its encrypted text, nor a torn mix of the two.
    QStringList leftAlone;
};

// Finishes what an encryption or a restore that was killed left in 'folder', from this
// installation's journal for it: an encryption is carried through for every record it
// had begun, a restore is rolled back to the encrypted files for every record not yet
// back under its name (the restore that follows opens them again). Each file is acted on
// only when it is, byte for byte, the record as read, its encrypted text, or a torn mix
// of the two. Needs no password. A journal that cannot be used never blocks a start: it
// is set aside. A file of it that cannot be read or written is named in leftAlone, and
// the journal stays for the next start.
InterruptedWork finishInterruptedWork(const QString& folder);

// Wipes and removes a scratch file left in 'folder' by an older version. False when
// something else stands under that name (a link, a folder, a file with a second name):
// it is left alone.
bool removeStaleScratchFile(const QString& folder);

} // namespace quenlark
