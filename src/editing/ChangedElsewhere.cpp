#include "editing/ChangedElsewhere.h"

#include "widgets/MainContext.h"
#include "base/DataFolder.h"
#include "widgets/Dialogs.h"
#include "base/FileAccess.h"
#include "store/RecordFile.h"

#include <QFileInfo>

namespace quenlark {

QString changedElsewhereText()
{
    return QStringLiteral(
        "This record was changed by another program or on another computer after you opened it.  "
        "Answer Yes to replace that version with your text, or No to save your text as a new "
        "record so that both versions are kept.");
}

QString changedElsewhereTitle()
{
    return QStringLiteral("Record changed elsewhere!");
}

bool mayReplaceShownRecord(MainContext& m, const QString& number)
{
    const QString path = recordFilePath(m.app.dataFolder, number);
    const std::optional<QByteArray> shown = m.shown.bytesOf(path);
    // Nothing known of what was shown (another data folder since), or removed
    // elsewhere: the record is written under its number as before.
    if (!shown || !QFileInfo::exists(path))
        return true;
    if (readWholeFile(path, kLargestRecordFile) == *shown)
        return true;
    return m.app.dialogs.question(m.ui.mainWindow, changedElsewhereText(), changedElsewhereTitle());
}

} // namespace quenlark
