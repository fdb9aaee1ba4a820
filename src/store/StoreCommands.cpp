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

namespace {

// The topic list filled again from the table alone.
void listWholeTable(MainContext& m)
{
    TopicListBox* list = m.ui.topicList;
    list->clearTopics();
    {
        TopicBatch batch(list);
        const RecordTable& table = m.app.table;
        for (int row = 0; row < table.count(); ++row)
            batch.append(TopicLine(table.subject(row), table.fileName(row)));
    }
    list->setWholeTableShown(m.app.table.generation());
}

} // namespace

void ReloadRecords(MainContext& m)
{
    // What the folder watcher heard so far is read now.
    noteFolderReading(m);
    TopicListBox* list = m.ui.topicList;
    RecordTable& table = m.app.table;
    // Only the files that changed since they were read are read again; the table and
    // the list end exactly as a full reading would leave them.
    const bool listInStep = list->wholeTableShown() == table.generation();
    QStringList removed, added;
    if (refreshRecords(m.app.dataFolder, table, removed, added)) {
        if (!listInStep || !list->replaceTopics(removed, added))
            listWholeTable(m);
        list->setWholeTableShown(table.generation());
        return;
    }
    list->clearTopics();
    {
        TopicBatch batch(list);
        readAllRecords(m.app.dataFolder, table, [&batch](const QString& line) { batch.append(line); });
    }
    list->setWholeTableShown(table.generation());
}

void ShowAll(MainContext& m)
{
    runTrapped(m.app.dialogs, m.ui.mainWindow, [&] {
        BusyPointer busy(m.ui.mainWindow);
        m.ui.topicList->clearTopics();
        noteListShowsAll(m);
        ProgressCounter progress(m.ui.progressBar);
        {
            TopicBatch batch(m.ui.topicList);
            const RecordTable& table = m.app.table;
            for (int row = 0; row < RecordTable::Capacity && !table.fileName(row).isEmpty(); ++row) {
                progress.step();
                batch.append(TopicLine(table.subject(row), table.fileName(row)));
            }
        }
        m.ui.topicList->setWholeTableShown(m.app.table.generation());
    });
    m.ui.progressBar->setPosition(0);
}

} // namespace quenlark
