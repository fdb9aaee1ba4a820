#include "app/CloseWindow.h"

#include "widgets/MainContext.h"
#include "editing/EditingCommands.h"
#include "base/DataFolder.h"
#include "widgets/Dialogs.h"
#include "base/RunError.h"
#include "widgets/TextBoxes.h"
#include "store/RecordFile.h"

namespace quenlark {

bool recordOnScreenUnsaved(const MainContext& m)
{
    const QString subject = m.ui.subjectBox->text();
    const QString body = m.ui.bodyBox->text();
    const QString number = m.ui.recordNumberBox->text();
    if (number.isEmpty())
        return !subject.isEmpty() || !body.isEmpty();
    // The record as it was shown (or last saved), not as another program may have
    // changed its file since.
    const QString path = m.app.dataFolder.filePath(number);
    const std::optional<QByteArray> shownBytes = m.shown.bytesOf(path);
    try {
        const StoredRecord shown = shownBytes ? parseRecordFile(*shownBytes, number) : readRecordFile(path);
        return toShownText(shown.subject) != subject || toShownText(shown.body) != body;
    } catch (const RunError&) {
        return true; // the record cannot be read back: what is on screen may be all there is
    }
}

bool mayCloseMainWindow(MainContext& m)
{
    if (!recordOnScreenUnsaved(m))
        return true;
    const Dialogs::SaveChoice choice = m.app.dialogs.askToSave(
        m.ui.mainWindow,
        QStringLiteral("The subject or body on screen has changes that are not saved.  Save them before "
                       "the program closes?"),
        QStringLiteral("Save changes?"));
    switch (choice) {
    case Dialogs::SaveChoice::Discard:
        return true;
    case Dialogs::SaveChoice::Cancel:
        return false;
    case Dialogs::SaveChoice::Save:
        break;
    }
    // A refused or failed save has said so in its own message; the window stays open.
    SaveRecord(m);
    return !recordOnScreenUnsaved(m);
}

} // namespace quenlark
