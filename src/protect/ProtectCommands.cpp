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
    const bool done = runTrapped(m.app.dialogs, m.ui.mainWindow, [&] {
        BusyPointer busy(m.ui.mainWindow);
        ProgressCounter progress(m.ui.progressBar);
        encryptRecordFiles(m.app.dataFolder.path(), password, [&progress] { progress.step(); });
    });
    wipeText(password);
    if (!done) {
        // The program stays open so the user can act; the topic list shows what is
        // still plain.
        m.ui.progressBar->setPosition(0);
        runTrapped(m.app.dialogs, m.ui.mainWindow, [&] { ReloadRecords(m); });
        return;
    }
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
    removeStaleScratchFile(folder);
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
    restoreRecordFiles(folder, answer);
    return answer;
}

} // namespace quenlark
