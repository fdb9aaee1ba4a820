#include "protect/ProtectCommands.h"

#include "widgets/MainContext.h"
#include "widgets/BusyPointer.h"
#include "base/DataFolder.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorMessage.h"
#include "widgets/ProgressBar.h"
#include "base/FileListing.h"
#include "protect/FolderProtection.h"
#include "protect/LockedRecords.h"
#include "protect/ProtectJournal.h"
#include "protect/SealedRecord.h"
#include "store/StoreCommands.h"

#include <QDir>
#include <QFileInfo>

namespace quenlark {

namespace {

const QString kAttention = QStringLiteral("Attention!");

// Asks for the new password twice until the two answers agree and hold no quotation
// mark (the password is written between quotation marks). Empty when the user gives up.
QString askNewPassword(MainContext& m)
{
    Dialogs& d = m.app.dialogs;
    for (;;) {
        QString first = d.input(m.ui.mainWindow, QStringLiteral("Please enter a password to use:"),
                                QStringLiteral("We need a password..."), Dialogs::Echo::Masked);
        if (first.isEmpty())
            return QString();
        QString second = d.input(m.ui.mainWindow, QStringLiteral("Please confirm your password:"),
                                 QStringLiteral("Please confirm password..."), Dialogs::Echo::Masked);
        if (second.isEmpty()) {
            wipeText(first);
            return QString();
        }
        const bool same = first == second;
        wipeText(second);
        if (same && !first.contains(u'"'))
            return first;
        wipeText(first);
        if (!same) {
            d.message(m.ui.mainWindow, QStringLiteral("The passwords do not match.  Please try again..."),
                      QStringLiteral("Attention"));
        } else {
            d.message(m.ui.mainWindow,
                      QStringLiteral(
                          "Quotation marks are not allowed in a password.  Please enter a new password."),
                      QStringLiteral("Attention."));
        }
    }
}

// "1 encrypted record", "300 encrypted records".
QString encryptedRecords(int count)
{
    return count == 1 ? QStringLiteral("1 encrypted record")
                      : QStringLiteral("%1 encrypted records").arg(count);
}

// Names a few of 'names' for a message, and how many more there are.
QString someNames(const QStringList& names)
{
    constexpr int shown = 5;
    QString text = names.mid(0, shown).join(QStringLiteral(", "));
    if (names.size() > shown)
        text += QStringLiteral(" and %1 more").arg(names.size() - shown);
    return text;
}

void reportLeftAlone(MainContext& m, const QStringList& names)
{
    if (names.isEmpty())
        return;
    m.app.dialogs.message(
        m.ui.mainWindow,
        QStringLiteral(
            "%1 record file(s) were NOT encrypted and were left exactly as they are, because each is a "
            "link to a file elsewhere, has a second name, is too large to be a record, may not be written, "
            "has a name too long to take its encrypted name, or was changed by another program meanwhile: "
            "%2.  They stay in the topic list as plain records.")
            .arg(names.size())
            .arg(someNames(names)),
        kAttention);
}

// A full disk during encryption is told without the internal file it struck and with
// what became of the records: when the run put every record back (its journal is gone),
// each is as it was, unencrypted. Otherwise the error stays as it is.
RunError inUsersTerms(const RunError& error, const QString& folder)
{
    if (error.number() != RunError::DiskFull || QFileInfo::exists(journalPath(folder)))
        return error;
    return RunError(RunError::DiskFull,
                    QStringLiteral("Disk full: there was no room on the disk to encrypt the records, so none "
                                   "was encrypted; every record is as it was.  Free some space on the disk, "
                                   "then click Encrypt then exit again."));
}

// Whether the user chooses to lock the folder's plain records under 'password' although
// it does not open the records already locked there (so that the folder would need two
// passwords, and each start would open only one part of it). False when there is no
// such split to warn of.
bool refusesSecondPassword(MainContext& m, const QString& password)
{
    const QString folder = m.app.dataFolder.path();
    if (!anyEncryptedFile(folder) || listFiles(folder, FilePattern::records()).isEmpty())
        return false;
    bool opens = false;
    const bool checked = runTrapped(m.app.dialogs, m.ui.mainWindow, [&] {
        BusyPointer busy(m.ui.mainWindow);
        opens = passwordOpensAny(folder, password);
    });
    if (!checked || opens)
        return !checked;
    return !m.app.dialogs.question(
        m.ui.mainWindow,
        QStringLiteral(
            "This folder still holds %1 locked under another password, which this one does "
            "not open.  If you go on, the records now open are locked under this new password and the "
            "others keep the old one: each start then opens only the records of the password "
            "typed.  Answer Yes to lock them under this new password all the same, or No to type "
            "the password again.")
            .arg(encryptedRecords(lockedRecordCount(folder))),
        QStringLiteral("Two passwords?"));
}

// What settling an interrupted run, or restoring, could not do, said once.
void reportUnsettled(MainContext& m, QWidget* window, const QString& setAside, const QStringList& leftAlone,
                     const QStringList& refused)
{
    if (!setAside.isEmpty()) {
        m.app.dialogs.message(
            window,
            QStringLiteral(
                "The journal of an interrupted encryption or restore of this data folder could not be "
                "proved to be this program's own, so it was set aside unused: %1.  No record file "
                "was changed by it.")
                .arg(QDir::toNativeSeparators(setAside)),
            kAttention);
    }
    if (!leftAlone.isEmpty()) {
        m.app.dialogs.message(
            window,
            QStringLiteral(
                "%1 file(s) of an interrupted encryption or restore were left exactly as they are, "
                "because another program changed them meanwhile: %2.")
                .arg(leftAlone.size())
                .arg(someNames(leftAlone)),
            kAttention);
    }
    if (!refused.isEmpty()) {
        m.app.dialogs.message(
            window,
            QStringLiteral(
                "%1 encrypted file(s) are longer than any encrypted record this program writes and "
                "were not read: %2.  They are unchanged on disk.")
                .arg(refused.size())
                .arg(someNames(refused)),
            kAttention);
    }
}

} // namespace

void EncryptAndExit(MainContext& m)
{
    QString password = askNewPassword(m);
    while (!password.isEmpty() && refusesSecondPassword(m, password)) {
        wipeText(password);
        password = askNewPassword(m);
    }
    if (password.isEmpty()) {
        m.app.dialogs.message(m.ui.mainWindow,
                              QStringLiteral("The data files were not encrypted....program ending...."),
                              kAttention);
        m.app.endProgram();
        return;
    }
    EncryptOutcome outcome;
    const bool done = runTrapped(m.app.dialogs, m.ui.mainWindow, [&] {
        BusyPointer busy(m.ui.mainWindow);
        ProgressCounter progress(m.ui.progressBar);
        const QString folder = m.app.dataFolder.path();
        try {
            outcome = encryptRecordFiles(folder, password, [&progress] { progress.step(); });
        } catch (const RunError& error) {
            throw inUsersTerms(error, folder);
        }
    });
    wipeText(password);
    if (!done) {
        // The program stays open so the user can act; the topic list shows what is
        // still plain.
        m.ui.progressBar->setPosition(0);
        runTrapped(m.app.dialogs, m.ui.mainWindow, [&] { ReloadRecords(m); });
        m.showLockedRecords();
        return;
    }
    reportLeftAlone(m, outcome.leftAlone);
    m.app.dialogs.message(
        m.ui.mainWindow,
        QStringLiteral("The encryption process is now complete!  The program will now exit.  Click OK."),
        kAttention);
    m.app.endProgram();
}

QString DecryptAtStart(MainContext& m, const QString& folderPath, const std::function<void()>& showSplashBusy,
                       QWidget* owner)
{
    QWidget* const window = owner ? owner : m.ui.mainWindow;
    Dialogs& d = m.app.dialogs;
    const QString folder =
        folderPath.isEmpty() ? m.app.dataFolder.path() : DataFolder::withTrailingSeparator(folderPath);
    const InterruptedWork interrupted = finishInterruptedWork(folder);
    reportUnsettled(m, window, interrupted.setAside, interrupted.leftAlone, {});
    if (!removeStaleScratchFile(folder)) {
        d.message(window,
                  QStringLiteral("The file ") + kScratchFileName +
                      QStringLiteral(" in the data folder is a link or not a plain file of its own, "
                                     "so it was left as it is."),
                  kAttention);
    }
    if (!anyEncryptedFile(folder))
        return QString();
    auto askPassword = [&] {
        return d.input(window, QStringLiteral("Please enter your password:"),
                       QStringLiteral("Password needed."), Dialogs::Echo::Masked);
    };
    QString answer = askPassword();
    if (answer.isEmpty()) {
        d.message(window,
                  QStringLiteral("No password was entered.  The encrypted files will NOT be "
                                 "decrypted.  Click OK and then wait."),
                  kAttention);
    }
    showSplashBusy();
    RestoreOutcome outcome = restoreRecordFiles(folder, answer);
    // A password that opens none of the files is most likely mistyped: the user is told
    // and asked again, until one opens some or the user cancels, which goes on with
    // every file still encrypted.
    while (!answer.isEmpty() && outcome.restored == 0 && outcome.locked > 0 &&
           !passwordOpensAny(folder, answer)) {
        d.message(window,
                  QStringLiteral(
                      "This password opens none of the encrypted records in the data folder (%1 still "
                      "locked).  Check the Caps Lock key and type the password again, or click Cancel in the "
                      "password box to go on without them; they stay encrypted and unchanged.")
                      .arg(outcome.locked),
                  kAttention);
        QString again = askPassword();
        if (again.isEmpty())
            break;
        wipeText(answer);
        answer = again;
        showSplashBusy();
        outcome = restoreRecordFiles(folder, answer);
    }
    // Said once, of the last try: every try finds the same refused files again.
    reportUnsettled(m, window, QString(), outcome.leftAlone, outcome.refused);
    if (!answer.isEmpty() && outcome.locked > 0) {
        d.message(window,
                  QStringLiteral(
                      "%1 encrypted record file(s) stayed encrypted: this password does not open them, or "
                      "they are damaged, renamed, or another record stands under their name.  They are "
                      "unchanged on disk.")
                      .arg(outcome.locked),
                  kAttention);
    }
    return answer;
}

} // namespace quenlark
