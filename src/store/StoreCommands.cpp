#include "store/StoreCommands.h"

#include "app/MainContext.h"
#include "platform/BusyPointer.h"
#include "platform/ErrorMessage.h"
#include "platform/ProgressBar.h"
#include "platform/TopicListBox.h"
#include "store/FolderFollower.h"
#include "store/RecordLoader.h"
#include "store/RecordTable.h"
#include "store/TopicLine.h"

namespace quenlark {

void ReloadRecords(MainContext& m)
{
    noteFolderReading(m);
    m.ui.List1->clearTopics();
    TopicBatch batch(m.ui.List1);
    readAllRecords(m.app.dataFolder, m.app.table, [&batch](const QString& line) { batch.append(line); });
}

void ShowAll(MainContext& m)
{
    runTrapped(m.app.dialogs, m.ui.Form1, [&] {
        BusyPointer busy(m.ui.Form1);
        m.ui.List1->clearTopics();
        noteListShowsAll(m);
        ProgressCounter progress(m.ui.BCHCProgress1);
        TopicBatch batch(m.ui.List1);
        const RecordTable& table = m.app.table;
        for (int row = 0; row < RecordTable::Capacity && !table.fileName(row).isEmpty(); ++row) {
            progress.step();
            batch.append(TopicLine(table.subject(row), table.fileName(row)));
        }
    });
    m.ui.BCHCProgress1->setPosition(0);
}

} // namespace quenlark
