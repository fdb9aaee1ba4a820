#include "editing/EditingCommands.h"

#include "widgets/MainContext.h"
#include "editing/ChangedElsewhere.h"
#include "editing/RecordNumberBox.h"
#include "widgets/BusyPointer.h"
#include "base/DataFolder.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorMessage.h"
#include "base/FileAccess.h"
#include "widgets/TextBoxes.h"
#include "store/RecordFile.h"
#include "store/StoreCommands.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <optional>

namespace quenlark {

namespace {

const QString kAttention = QStringLiteral("Attention!");

// The record number to save under: the shown record's when the user chooses to modify
// it, empty for a new record.
QString recordToModify(Dialogs& dialogs, QWidget* window, const QString& shownNumber)
{
    if (shownNumber.isEmpty())
        return shownNumber;
    const bool modify = dialogs.question(
        window, QStringLiteral("Answer Yes to modify the existing record or No to create a new record."),
        QStringLiteral("Modify existing record?!"));
    return modify ? shownNumber : QString();
}

// The two refusals. True when the save is refused.
bool refused(Dialogs& dialogs, QWidget* window, const QString& subject, const QString& body)
{
    QString text;
    if (subject.isEmpty() && body.isEmpty())
        text = QStringLiteral("There is nothing to save!");
    else if (subject.isEmpty())
        text = QStringLiteral("The subject field may not be left empty!");
    else
        return false;
    dialogs.message(window, text, kAttention);
    return true;
}

bool listedExactly(const DataFolder& folder, const QString& name)
{
    const QStringList found =
        QDir(folder.path()).entryList({name}, QDir::Files | QDir::Hidden | QDir::System);
    return found.contains(name, Qt::CaseSensitive);
}

// Whether two record names are two files. Names that differ only in letter case (a
// record of another making named with a lower-case flag letter) are one file where the
// file system ignores case; there only one of them is listed.
bool distinctFiles(const DataFolder& folder, const QString& a, const QString& b)
{
    if (a.compare(b, Qt::CaseInsensitive) != 0)
        return true;
    return listedExactly(folder, a) && listedExactly(folder, b);
}

// A change of flag must not write over another record that already has the new name.
void refuseTakenName(const DataFolder& folder, const QString& oldName, const QString& newName)
{
    const QString path = recordFilePath(folder, newName);
    // A link holds the name too, even one that leads nowhere.
    const QFileInfo taken(path);
    if ((taken.exists() || taken.isSymLink()) && distinctFiles(folder, oldName, newName))
        throw RunError(RunError::FileAlreadyExists,
                       QStringLiteral("File already exists: ") + QDir::toNativeSeparators(path));
}

// Runs once the record is safely written under its new name. A file that is already
// gone needs no deleting; any other failure is returned to be shown after the rebuild.
std::optional<RunError> removeOldName(const DataFolder& folder, const QString& oldName,
                                      const QString& newName)
{
    const QString path = recordFilePath(folder, oldName);
    if (!QFileInfo::exists(path) || !distinctFiles(folder, oldName, newName))
        return std::nullopt;
    try {
        deleteFile(path);
    } catch (const RunError& error) {
        return error;
    }
    return std::nullopt;
}

// Writes the record; a full disk is told in the user's terms: what became of the record
// (nothing was written; a shown record is unchanged on disk), that the text is still on
// screen, and what to do.
void writeOrExplain(const QString& path, const QString& shownNumber, const QString& subject,
                    const QString& body)
{
    try {
        writeRecordFile(path, subject, body);
    } catch (const RunError& error) {
        if (error.number() != RunError::DiskFull)
            throw;
        const QString what =
            shownNumber.isEmpty()
                ? QStringLiteral("the new record was not saved; its text is still on screen.")
                : QStringLiteral(
                      "record %1 was not saved and is unchanged on disk; your changes are still on "
                      "screen.")
                      .arg(shownNumber);
        throw RunError(RunError::DiskFull,
                       QStringLiteral("Disk full: ") + what +
                           QStringLiteral("  Free some space on the disk, then click Save Record again."));
    }
}

} // namespace

void SaveRecord(MainContext& m)
{
    runTrapped(m.app.dialogs, m.ui.mainWindow, [&] {
        const QChar flag = flagLetter(m.ui.flagBox->isChecked());
        QString number = recordToModify(m.app.dialogs, m.ui.mainWindow, m.ui.recordNumberBox->text());
        const QString subject = m.ui.subjectBox->text();
        const QString body = m.ui.bodyBox->text();
        if (refused(m.app.dialogs, m.ui.mainWindow, subject, body))
            return;

        // Another program's version of the shown record is never replaced unasked.
        if (!number.isEmpty() && !mayReplaceShownRecord(m, number))
            number.clear();

        BusyPointer busy(m.ui.mainWindow);
        const DataFolder& folder = m.app.dataFolder;
        const QString name =
            number.isEmpty() ? NewRecordNumber(m.app.clock, folder, flag) : renamedForFlag(number, flag);
        const bool flagChanged = !number.isEmpty() && name != number;
        if (flagChanged)
            refuseTakenName(folder, number, name);
        // The new file is complete on disk before the old name goes, so a failed write
        // leaves the record under its old name.
        const QString path = recordFilePath(folder, name);
        writeOrExplain(path, number, subject, body);
        m.shown = {path, recordFileBytes(subject, body)};
        showRecordNumber(m.ui.recordNumberBox, name);
        const std::optional<RunError> oldNameLeft =
            flagChanged ? removeOldName(folder, number, name) : std::nullopt;
        ReloadRecords(m);
        if (oldNameLeft)
            throw *oldNameLeft;
    });
}

} // namespace quenlark
