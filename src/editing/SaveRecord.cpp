#include "editing/EditingCommands.h"

#include "app/MainContext.h"
#include "editing/RecordNumberBox.h"
#include "platform/BusyPointer.h"
#include "platform/DataFolder.h"
#include "platform/Dialogs.h"
#include "platform/ErrorMessage.h"
#include "platform/FileAccess.h"
#include "platform/TextBoxes.h"
#include "store/RecordFile.h"
#include "store/StoreCommands.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <optional>

namespace quenlark {

namespace {

const QString kAttention = QStringLiteral("Attention!");

bool askModifyExisting(MainContext& m)
{
    return m.app.dialogs.question(
        m.ui.mainWindow,
        QStringLiteral("Answer Yes to modify the existing record or No to create a new record."),
        QStringLiteral("Modify existing record?!"));
}

// The two refusals. True when the save is refused.
bool refused(MainContext& m, const QString& subject, const QString& body)
{
    QString text;
    if (subject.isEmpty() && body.isEmpty())
        text = QStringLiteral("There is nothing to save!");
    else if (subject.isEmpty())
        text = QStringLiteral("The subject field may not be left empty!");
    else
        return false;
    m.app.dialogs.message(m.ui.mainWindow, text, kAttention);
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
    const QString path = folder.filePath(newName);
    if (QFileInfo::exists(path) && distinctFiles(folder, oldName, newName))
        throw RunError(RunError::FileAlreadyExists,
                       QStringLiteral("File already exists: ") + QDir::toNativeSeparators(path));
}

// Runs once the record is safely written under its new name. A file that is already
// gone needs no deleting; any other failure is returned to be shown after the rebuild.
std::optional<RunError> removeOldName(const DataFolder& folder, const QString& oldName,
                                      const QString& newName)
{
    const QString path = folder.filePath(oldName);
    if (!QFileInfo::exists(path) || !distinctFiles(folder, oldName, newName))
        return std::nullopt;
    try {
        deleteFile(path);
    } catch (const RunError& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

void SaveRecord(MainContext& m)
{
    runTrapped(m.app.dialogs, m.ui.mainWindow, [&] {
        QString number = m.ui.recordNumberBox->text();
        const QChar flag = flagLetter(m.ui.flagBox->isChecked());
        if (!number.isEmpty() && !askModifyExisting(m))
            number.clear();
        const QString subject = m.ui.subjectBox->text();
        const QString body = m.ui.bodyBox->text();
        if (refused(m, subject, body))
            return;

        BusyPointer busy(m.ui.mainWindow);
        const DataFolder& folder = m.app.dataFolder;
        const QString name =
            number.isEmpty() ? NewRecordNumber(m.app.clock, folder, flag) : renamedForFlag(number, flag);
        const bool flagChanged = !number.isEmpty() && name != number;
        if (flagChanged)
            refuseTakenName(folder, number, name);
        // The new file is complete on disk before the old name goes, so a failed write
        // leaves the record under its old name.
        writeRecordFile(folder.filePath(name), subject, body);
        showRecordNumber(m.ui.recordNumberBox, name);
        const std::optional<RunError> oldNameLeft =
            flagChanged ? removeOldName(folder, number, name) : std::nullopt;
        ReloadRecords(m);
        if (oldNameLeft)
            throw *oldNameLeft;
    });
}

} // namespace quenlark
