#include "protect/ProtectCommands.h"

#include "app/MainContext.h"
#include "platform/BusyPointer.h"
#include "platform/DataFolder.h"
#include "platform/Dialogs.h"
#include "platform/ErrorMessage.h"
#include "platform/ProgressBar.h"
#include "protect/FolderProtection.h"
#include "protect/SealedRecord.h"
#include "store/StoreCommands.h"

#include <QDir>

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

// What settling an interrupted run, or restoring, could not do, said once.
void reportUnsettled(MainContext& m, const QString& setAside, const QStringList& leftAlone,
                     const QStringList& refused)
{
    if (!setAside.isEmpty()) {
        m.app.dialogs.message(
            m.ui.mainWindow,
            QStringLiteral(
                "The journal of an interrupted encryption or restore of this data folder could not be "
                "proved to be this program's own, so it was set aside unused: %1.  No record file "
                "was changed by it.")
                .arg(QDir::toNativeSeparators(setAside)),
            kAttention);
    }
    if (!leftAlone.isEmpty()) {
        m.app.dialogs.message(
            m.ui.mainWindow,
            QStringLiteral(
                "%1 file(s) of an interrupted encryption or restore were left exactly as they are, "
                "because another program changed them meanwhile: %2.")
                .arg(leftAlone.size())
                .arg(someNames(leftAlone)),
            kAttention);
    }
    if (!refused.isEmpty()) {
        m.app.dialogs.message(
            m.ui.mainWindow,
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
        outcome = encryptRecordFiles(m.app.dataFolder.path(), password, [&progress] { progress.step(); });
    });
    wipeText(password);
    if (!done) {
        // The program stays open so the user can act; the topic list shows what is
        // still plain.
        m.ui.progressBar->setPosition(0);
        runTrapped(m.app.dialogs, m.ui.mainWindow, [&] { ReloadRecords(m); });
        return;
    }
    reportLeftAlone(m, outcome.leftAlone);
    m.app.dialogs.message(
        m.ui.mainWindow,
        QStringLiteral("The encryption process is now complete!  The program will now exit.  Click OK."),
        kAttention);
    m.app.endProgram();
}

QString DecryptAtStart(MainContext& m, const QString& folderPath, const std::function<void()>& showSplashBusy)
{
    const QString folder =
        folderPath.isEmpty() ? m.app.dataFolder.path() : DataFolder::withTrailingSeparator(folderPath);
    const InterruptedWork interrupted = finishInterruptedWork(folder);
    reportUnsettled(m, interrupted.setAside, interrupted.leftAlone, {});
    if (!removeStaleScratchFile(folder)) {
        m.app.dialogs.message(
            m.ui.mainWindow,
            QStringLiteral("The file ") + kScratchFileName +
                QStringLiteral(" in the data folder is a link or not a plain file of its own, "
                               "so it was left as it is."),
            kAttention);
    }
    if (!anyEncryptedFile(folder))
        return QString();
    const QString answer = m.app.dialogs.input(m.ui.mainWindow, QStringLiteral("Please enter your password:"),
                                               QStringLiteral("Password needed."), Dialogs::Echo::Masked);
    if (answer.isEmpty()) {
        m.app.dialogs.message(m.ui.mainWindow,
                              QStringLiteral("No password was entered.  The encrypted files will NOT be "
                                             "decrypted.  Click OK and then wait."),
                              kAttention);
    }
    showSplashBusy();
    const RestoreOutcome outcome = restoreRecordFiles(folder, answer);
    reportUnsettled(m, QString(), outcome.leftAlone, outcome.refused);
    if (!answer.isEmpty() && outcome.locked > 0) {
        m.app.dialogs.message(
            m.ui.mainWindow,
            QStringLiteral(
                "%1 encrypted record file(s) stayed encrypted: this password does not open them, or they "
                "are damaged, renamed, or another record stands under their name.  They are unchanged "
                "on disk.")
                .arg(outcome.locked),
            kAttention);
    }
    return answer;
}

} // namespace quenlark
