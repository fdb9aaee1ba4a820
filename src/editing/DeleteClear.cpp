#include "editing/EditingCommands.h"

#include "app/MainContext.h"
#include "platform/BusyPointer.h"
#include "platform/DataFolder.h"
#include "platform/Dialogs.h"
#include "platform/ErrorMessage.h"
#include "platform/FileAccess.h"
#include "platform/TextBoxes.h"
#include "store/StoreCommands.h"

#include <QCheckBox>

namespace quenlark {

void DeleteTopic(MainContext& m)
{
    runTrapped(m.app.dialogs, m.ui.Form1, [&] {
        BusyPointer busy(m.ui.Form1);
        const QString number = m.ui.Text5->text();
        if (number.isEmpty()) {
            busy.release();
            m.app.dialogs.message(m.ui.Form1, QStringLiteral("There is nothing to delete!"), QStringLiteral("Attention!"));
            return;
        }
        // The file goes first: when it cannot be deleted, the table, the list and the
        // shown record all stay as they were.
        deleteFile(m.app.dataFolder.filePath(number));
        m.ui.Text5->setText(QString());
        m.ui.Text2->setText(QString());
        m.ui.Text1->setText(QString());
        ReloadRecords(m);
    });
}

void ClearFields(MainContext& m)
{
    for (TextBox* box : std::initializer_list<TextBox*>{m.ui.Text1, m.ui.Text2, m.ui.Text3, m.ui.Text4, m.ui.Text5})
        box->setText(QString());
    m.ui.Check1->setChecked(false);
    m.ui.Text7->setText(QString());
    // Find below starts again from the beginning of the body.
    m.ui.Text8->setText(QStringLiteral("0"));
}

} // namespace quenlark
