#include "editing/EditingCommands.h"

#include "widgets/MainContext.h"
#include "widgets/BusyPointer.h"
#include "base/DataFolder.h"
#include "widgets/Dialogs.h"
#include "widgets/ErrorMessage.h"
#include "base/FileAccess.h"
#include "widgets/TextBoxes.h"
#include "store/RecordFile.h"
#include "store/StoreCommands.h"

#include <QCheckBox>

namespace quenlark {

void DeleteTopic(MainContext& m)
{
    runTrapped(m.app.dialogs, m.ui.mainWindow, [&] {
        BusyPointer busy(m.ui.mainWindow);
        const QString number = m.ui.recordNumberBox->text();
        if (number.isEmpty()) {
            busy.release();
            m.app.dialogs.message(m.ui.mainWindow, QStringLiteral("There is nothing to delete!"),
                                  QStringLiteral("Attention!"));
            return;
        }
        // The file goes first: when it cannot be deleted, the table, the list and the
        // shown record all stay as they were.
        deleteFile(recordFilePath(m.app.dataFolder, number));
        m.ui.recordNumberBox->setText(QString());
        m.ui.subjectBox->setText(QString());
        m.ui.bodyBox->setText(QString());
        ReloadRecords(m);
    });
}

void ClearFields(MainContext& m)
{
    for (TextBox* box : std::initializer_list<TextBox*>{m.ui.bodyBox, m.ui.subjectBox, m.ui.firstTermBox,
                                                        m.ui.secondTermBox, m.ui.recordNumberBox})
        box->setText(QString());
    m.ui.flagBox->setChecked(false);
    m.ui.findTermBox->setText(QString());
    // Find below starts again from the beginning of the body.
    m.ui.findPositionBox->setText(QStringLiteral("0"));
}

} // namespace quenlark
