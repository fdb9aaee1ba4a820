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
    m.ui.topicList->clearTopics();
    TopicBatch batch(m.ui.topicList);
    readAllRecords(m.app.dataFolder, m.app.table, [&batch](const QString& line) { batch.append(line); });
}

void ShowAll(MainContext& m)
{
    runTrapped(m.app.dialogs, m.ui.mainWindow, [&] {
        BusyPointer busy(m.ui.mainWindow);
        m.ui.topicList->clearTopics();
        noteListShowsAll(m);
        ProgressCounter progress(m.ui.progressBar);
        TopicBatch batch(m.ui.topicList);
        const RecordTable& table = m.app.table;
        for (int row = 0; row < RecordTable::Capacity && !table.fileName(row).isEmpty(); ++row) {
            progress.step();
            batch.append(TopicLine(table.subject(row), table.fileName(row)));
        }
    });
    m.ui.progressBar->setPosition(0);
}

} // namespace quenlark
